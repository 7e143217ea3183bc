// 7. The path separator and the path-list delimiter of the host's paths.
window[__TEMPLATE_page_bridge__].extensions.path = Object.freeze({
  sep: __TEMPLATE_path_separator__,
  delimiter: __TEMPLATE_path_delimiter__,
});
