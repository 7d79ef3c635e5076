# Every folder of the engine that holds sources is one static module named
# after its path (engine/platform/pdf -> vq_platform_pdf). Modules are linked
# whole into libvqpapyrant.so; tests link only the modules they exercise, so a
# test target builds without the rest of the engine.
#
#   vq_module(DEPS <modules and imported targets>)   in engine/<path>/CMakeLists.txt
#   vq_test(DEPS <modules and imported targets>)     in tests/<path>/CMakeLists.txt
#     (each test is labelled "unit" or "integration": see vq_test)

function(_vq_name_from_dir base out)
  file(RELATIVE_PATH rel "${base}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "_" rel "${rel}")
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

function(vq_module)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  _vq_name_from_dir("${PROJECT_SOURCE_DIR}/engine" rel)
  set(name "vq_${rel}")
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  if(NOT sources)
    # A folder whose sources are still to come builds as an empty module.
    set(sources "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${sources}" "")
  endif()
  add_library(${name} STATIC ${sources})
  # The objects also make up libvqpapyrant.so, which shows only what is marked
  # VQ_EXPORT (platform/VQExport.h); in the static module the visibility makes
  # no difference.
  set_target_properties(${name} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                                           VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/engine" "${PROJECT_SOURCE_DIR}/include")
  target_link_libraries(${name} PUBLIC ${M_DEPS} Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY VQ_MODULES ${name})
  file(RELATIVE_PATH dir "${PROJECT_SOURCE_DIR}/engine" "${CMAKE_CURRENT_SOURCE_DIR}")
  set_property(GLOBAL PROPERTY VQ_MODULE_DIR_${name} "${dir}")
  set_property(GLOBAL PROPERTY VQ_MODULE_DEPS_${name} "${M_DEPS}")
endfunction()

# Writes the graph of the modules for cmake/VQCheckModules.cmake, checks it
# now, and adds the build step that checks it again whenever a file of a
# module changes; every module waits for that step, so a build with a broken
# include or a cycle fails before it compiles.
function(vq_check_module_graph)
  get_property(modules GLOBAL PROPERTY VQ_MODULES)
  set(text "set(VQ_SOURCE_ROOT \"${PROJECT_SOURCE_DIR}\")\nset(VQ_MODULES \"${modules}\")\n")
  set(files "")
  foreach(m ${modules})
    get_property(d GLOBAL PROPERTY VQ_MODULE_DIR_${m})
    get_property(deps GLOBAL PROPERTY VQ_MODULE_DEPS_${m})
    string(APPEND text "set(VQ_MODULE_DIR_${m} \"${d}\")\nset(VQ_MODULE_DEPS_${m} \"${deps}\")\n")
    file(GLOB own CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/engine/${d}/*.h" "${PROJECT_SOURCE_DIR}/engine/${d}/*.cpp"
                                    "${PROJECT_SOURCE_DIR}/engine/${d}/*.c")
    list(APPEND files ${own})
  endforeach()
  set(graph "${CMAKE_CURRENT_BINARY_DIR}/vq_module_graph.cmake")
  file(WRITE "${graph}.new" "${text}")
  file(COPY_FILE "${graph}.new" "${graph}" ONLY_IF_DIFFERENT)
  file(REMOVE "${graph}.new")
  set(script "${PROJECT_SOURCE_DIR}/cmake/VQCheckModules.cmake")
  set(VQ_MODULE_GRAPH "${graph}")
  include("${script}")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/vq_module_check.stamp")
  add_custom_command(OUTPUT "${stamp}"
                     COMMAND "${CMAKE_COMMAND}" "-DVQ_MODULE_GRAPH=${graph}" "-DVQ_MODULE_CHECK_STAMP=${stamp}" -P "${script}"
                     DEPENDS "${script}" "${graph}" ${files}
                     COMMENT "Checking the dependencies of the engine's modules" VERBATIM)
  add_custom_target(vq_module_check ALL DEPENDS "${stamp}")
  foreach(m ${modules})
    add_dependencies(${m} vq_module_check)
  endforeach()
endfunction()

function(vq_test)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  _vq_name_from_dir("${PROJECT_SOURCE_DIR}/tests" rel)
  set(name "test_${rel}")
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()  # a test folder whose sources are still to come
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${M_DEPS} vq_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  # Tests that read the corpus or run other programs have "Corpus" or
  # "EndToEnd" in their names and carry the label "integration"; the rest are
  # "unit" tests, the quick loop (ctest -L unit).
  # The program keeps its records (installed faces, spelling indexes) in the
  # user's cache folder: a test run keeps them in the build folder instead,
  # emptied as the run starts, so that no test reads what an earlier run or
  # the user's own conversions left, and none writes into the user's cache.
  set(cache ENVIRONMENT "XDG_CACHE_HOME=${PROJECT_BINARY_DIR}/test-cache" FIXTURES_REQUIRED test_cache)
  gtest_discover_tests(${name} TEST_FILTER "*Corpus*:*EndToEnd*" DISCOVERY_TIMEOUT 600
                       PROPERTIES TIMEOUT ${VQ_TEST_HANG_LIMIT} LABELS integration ${cache})
  gtest_discover_tests(${name} TEST_FILTER "-*Corpus*:*EndToEnd*" DISCOVERY_TIMEOUT 600
                       PROPERTIES TIMEOUT ${VQ_TEST_HANG_LIMIT} LABELS unit ${cache})
endfunction()

# Adds every folder below `base` that has a CMakeLists.txt of its own.
function(vq_add_leaf_folders base)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS "${base}/*/CMakeLists.txt")
  list(SORT lists)
  foreach(l ${lists})
    get_filename_component(d "${l}" DIRECTORY)
    add_subdirectory("${d}")
  endforeach()
endfunction()

# An engine file only a program that links the engine whole compiles
# (`source` under engine/), with its one definition and the include folders
# of the library it reaches.
function(vq_program_source target source definition include_dirs)
  set(file "${PROJECT_SOURCE_DIR}/engine/${source}")
  target_sources(${target} PRIVATE "${file}")
  set_source_files_properties("${file}" TARGET_DIRECTORY ${target} PROPERTIES COMPILE_DEFINITIONS "${definition}"
                              INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}/engine;${include_dirs}")
endfunction()

# Links every module's objects and the library's public entry points into
# `target` (the shared library, or a program that carries the engine
# itself), compiled with hidden symbols like the modules, with the modules'
# third-party libraries linked once. With STATIC_PDF_LIBRARY, the PDF library comes from
# its static archive, its symbols hidden, and its cryptography library is
# opened only when first called (engine/platform/pdf/crypto/, which is no
# module: only such a program compiles it): a program that starts once per
# file then loads ten libraries fewer.
function(vq_link_engine target)
  cmake_parse_arguments(L "STATIC_PDF_LIBRARY;STATIC_CAIRO;STATIC_HELPER_LIBRARIES" "" "" ${ARGN})
  # A third-party library as the target links it: with
  # STATIC_HELPER_LIBRARIES, a small library every conversion loads comes
  # from its static archive where one is installed (see
  # cmake/VQDependencies.cmake), the shared libraries it needs besides from
  # the other targets. Each shared library costs every start of the program
  # its loading, its relocation and the pages they touch.
  macro(vq_as_linked out library)
    set(${out} ${library})
    string(MAKE_C_IDENTIFIER "VQ_ARCHIVES_${library}" archives)
    if(L_STATIC_HELPER_LIBRARIES AND ${archives})
      set(${out} ${${archives}})
    endif()
  endmacro()
  # The target may have no source of its own (the shared library is the
  # modules' objects alone), so it is told how to link.
  set_target_properties(${target} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON LINKER_LANGUAGE CXX)
  get_property(modules GLOBAL PROPERTY VQ_MODULES)
  set(external_deps "")
  foreach(m ${modules})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${m}>)
    get_target_property(deps ${m} INTERFACE_LINK_LIBRARIES)
    foreach(d ${deps})
      if(NOT d MATCHES "^vq_")
        list(APPEND external_deps ${d})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES external_deps)
  set(linked_deps)
  foreach(d ${external_deps})
    vq_as_linked(as_linked ${d})
    list(APPEND linked_deps ${as_linked})
  endforeach()
  set(external_deps ${linked_deps})
  if(L_STATIC_PDF_LIBRARY)
    list(REMOVE_ITEM external_deps PkgConfig::QPDF)
    vq_program_source(${target} platform/pdf/crypto/VQPDFLibraryCrypto.cpp "VQ_GNUTLS_SONAME=\"${VQ_GNUTLS_SONAME}\""
                      "${GNUTLS_INCLUDE_DIRS}")
    vq_as_linked(jpeg PkgConfig::JPEG)
    target_link_libraries(${target} PRIVATE "${VQ_QPDF_ARCHIVE}" PkgConfig::ZLIB ${jpeg} ${CMAKE_DL_LIBS})
  endif()
  if(L_STATIC_CAIRO)
    # Only the parts of cairo that the drawing context calls are linked in,
    # with what they need of the pixel library: no X11 surface, so none of
    # the X11 libraries the shared cairo brings. What they need besides
    # (fontconfig, FreeType, libpng, zlib) the engine loads already.
    vq_program_source(${target} platform/graphics/linked/VQLinkedCairo.cpp "VQ_CAIRO_SONAME=\"${VQ_CAIRO_SONAME}\""
                      "${CAIRO_INCLUDE_DIRS}")
    vq_as_linked(fontconfig PkgConfig::FONTCONFIG)
    target_link_libraries(${target} PRIVATE "${VQ_CAIRO_ARCHIVE}" "${VQ_PIXMAN_ARCHIVE}" ${fontconfig}
                          PkgConfig::FREETYPE PkgConfig::LIBPNG PkgConfig::ZLIB Threads::Threads m)
  endif()
  target_link_libraries(${target} PRIVATE ${external_deps})
  # Loading the engine is part of every conversion's start: its relative
  # relocations are packed (a few KiB instead of ~300 KiB read and applied
  # entry by entry) where the linker and the C library support it.
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" VQ_LINKER_PACKS_RELOCATIONS)
  if(VQ_LINKER_PACKS_RELOCATIONS)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs -Wl,-O1)
  endif()
endfunction()
