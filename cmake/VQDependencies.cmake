# Third-party libraries, each as an imported target. Modules link only the
# ones they use; everything above engine/platform talks to the platform layer.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)

pkg_check_modules(QPDF REQUIRED IMPORTED_TARGET libqpdf)
# The PDF library's static archive and the headers of its cryptography, for
# the command-line program (cli/CMakeLists.txt); without them it links the
# shared engine like every other program.
find_library(VQ_QPDF_ARCHIVE NAMES libqpdf.a HINTS ${QPDF_LIBRARY_DIRS} NO_CACHE)
pkg_check_modules(GNUTLS QUIET gnutls)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
# cairo's and its pixel library's static archives, for the command-line
# program (cli/CMakeLists.txt); without them it opens the shared cairo.
find_library(VQ_CAIRO_ARCHIVE NAMES libcairo.a HINTS ${CAIRO_LIBRARY_DIRS} NO_CACHE)
find_library(VQ_PIXMAN_ARCHIVE NAMES libpixman-1.a HINTS ${CAIRO_LIBRARY_DIRS} NO_CACHE)
pkg_check_modules(POPPLER_GLIB REQUIRED IMPORTED_TARGET poppler-glib)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(OPENJPEG REQUIRED IMPORTED_TARGET libopenjp2)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(EXTTEXTCAT REQUIRED IMPORTED_TARGET libexttextcat)
pkg_check_modules(HUNSPELL REQUIRED hunspell)
pkg_check_modules(HARFBUZZ REQUIRED harfbuzz)
pkg_check_modules(FMT REQUIRED IMPORTED_TARGET fmt)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)

# The static archives of the small libraries every conversion loads, for the
# command-line program (vq_link_engine's STATIC_HELPER_LIBRARIES): for each
# imported target, its archive and the archives it needs, each found or the
# list left empty, which keeps the shared library.
function(vq_helper_archives target)
  set(archives)
  foreach(name ${ARGN})
    find_library(archive_${name} NAMES lib${name}.a NO_CACHE)
    if(NOT archive_${name})
      return()
    endif()
    list(APPEND archives "${archive_${name}}")
  endforeach()
  string(MAKE_C_IDENTIFIER "VQ_ARCHIVES_${target}" variable)
  set(${variable} "${archives}" PARENT_SCOPE)
endfunction()
vq_helper_archives(PkgConfig::PUGIXML pugixml)
vq_helper_archives(PkgConfig::MINIZIP minizip)
vq_helper_archives(PkgConfig::UUID uuid)
vq_helper_archives(PkgConfig::EXTTEXTCAT exttextcat-2.0)
vq_helper_archives(PkgConfig::FONTCONFIG fontconfig expat)
vq_helper_archives(PkgConfig::JPEG jpeg)

# giflib and jbig2dec ship no pkg-config file.
find_library(GIF_LIBRARY gif REQUIRED)
find_path(GIF_INCLUDE_DIR gif_lib.h REQUIRED)
add_library(VQ::gif UNKNOWN IMPORTED)
set_target_properties(VQ::gif PROPERTIES IMPORTED_LOCATION "${GIF_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${GIF_INCLUDE_DIR}")
find_library(JBIG2DEC_LIBRARY jbig2dec REQUIRED)
find_path(JBIG2DEC_INCLUDE_DIR jbig2.h PATH_SUFFIXES jbig2dec REQUIRED)
add_library(VQ::jbig2dec UNKNOWN IMPORTED)
set_target_properties(VQ::jbig2dec PROPERTIES IMPORTED_LOCATION "${JBIG2DEC_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${JBIG2DEC_INCLUDE_DIR}")

# Libraries the engine opens on first use (platform/loader) rather than links:
# their headers only, and the soname to open, read from the library file.
function(vq_soname out)
  foreach(file ${ARGN})
    if(file MATCHES "\\.so")
      execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dump ERROR_QUIET)
      if(dump MATCHES "SONAME +([^ \n]+)")
        set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  message(FATAL_ERROR "No soname found in ${ARGN}")
endfunction()
vq_soname(VQ_CAIRO_SONAME ${CAIRO_LINK_LIBRARIES})
vq_soname(VQ_TIFF_SONAME ${LIBTIFF_LINK_LIBRARIES})
vq_soname(VQ_OPENJPEG_SONAME ${OPENJPEG_LINK_LIBRARIES})
vq_soname(VQ_GIF_SONAME ${GIF_LIBRARY})
vq_soname(VQ_JBIG2DEC_SONAME ${JBIG2DEC_LIBRARY})
set(icu_uc_files ${ICU_LINK_LIBRARIES})
list(FILTER icu_uc_files INCLUDE REGEX "icuuc")
vq_soname(VQ_ICU_UC_SONAME ${icu_uc_files})
set(icu_i18n_files ${ICU_LINK_LIBRARIES})
list(FILTER icu_i18n_files INCLUDE REGEX "icui18n")
vq_soname(VQ_ICU_I18N_SONAME ${icu_i18n_files})
vq_soname(VQ_HUNSPELL_SONAME ${HUNSPELL_LINK_LIBRARIES})
vq_soname(VQ_HARFBUZZ_SONAME ${HARFBUZZ_LINK_LIBRARIES})
if(VQ_QPDF_ARCHIVE AND GNUTLS_FOUND)
  vq_soname(VQ_GNUTLS_SONAME ${GNUTLS_LINK_LIBRARIES})
endif()
