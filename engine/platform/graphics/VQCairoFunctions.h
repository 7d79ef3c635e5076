#pragma once
// The cairo functions the drawing context calls, for the table it reaches
// them through (platform/loader/VQSystemLibrary.h), and for a program that
// carries cairo itself (linked/VQLinkedCairo.cpp).
// clang-format off
#define VQ_CAIRO_FUNCTIONS(F) \
  F(cairo_append_path) F(cairo_clip) F(cairo_close_path) F(cairo_copy_path) F(cairo_create) \
  F(cairo_curve_to) F(cairo_destroy) F(cairo_fill) F(cairo_get_source) F(cairo_identity_matrix) \
  F(cairo_image_surface_create) F(cairo_image_surface_create_for_data) F(cairo_image_surface_get_data) \
  F(cairo_image_surface_get_stride) F(cairo_format_stride_for_width) F(cairo_surface_get_reference_count) \
  F(cairo_line_to) F(cairo_mask) F(cairo_mask_surface) F(cairo_matrix_init) F(cairo_move_to) \
  F(cairo_new_path) F(cairo_paint) F(cairo_paint_with_alpha) F(cairo_path_destroy) \
  F(cairo_pattern_add_color_stop_rgba) F(cairo_pattern_create_for_surface) \
  F(cairo_pattern_create_linear) F(cairo_pattern_destroy) F(cairo_pattern_set_extend) \
  F(cairo_pattern_set_filter) F(cairo_pattern_set_matrix) F(cairo_pop_group_to_source) \
  F(cairo_push_group) F(cairo_rectangle) F(cairo_reset_clip) F(cairo_restore) F(cairo_save) \
  F(cairo_scale) F(cairo_set_antialias) F(cairo_set_dash) F(cairo_set_fill_rule) \
  F(cairo_set_line_cap) F(cairo_set_line_join) F(cairo_set_line_width) F(cairo_set_matrix) \
  F(cairo_set_miter_limit) F(cairo_set_operator) F(cairo_set_source) F(cairo_set_source_rgba) \
  F(cairo_set_source_surface) F(cairo_status) F(cairo_status_to_string) F(cairo_stroke) \
  F(cairo_surface_destroy) F(cairo_surface_flush) F(cairo_surface_mark_dirty) F(cairo_surface_set_device_offset) \
  F(cairo_surface_status) F(cairo_transform) F(cairo_translate)
// clang-format on
