// 9. Drag regions: a primary-button press on an element marked with the
// drag-region attribute moves the window (one click) or toggles its
// maximized state (two), instead of selecting text.
const attribute = __TEMPLATE_drag_region_attribute__;
const clickable_tags = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY']);
const clickable_roles = new Set(['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option']);

function is_clickable(element) {
  if (clickable_tags.has(element.tagName)) return true;
  const editable = element.getAttribute('contenteditable');
  if (editable !== null && editable !== 'false') return true;
  const tabindex = element.getAttribute('tabindex');
  if (tabindex !== null && tabindex !== '-1') return true;
  return clickable_roles.has(element.getAttribute('role'));
}

function in_drag_region(event) {
  for (const element of event.composedPath()) {
    if (!(element instanceof HTMLElement)) continue;
    const value = element.getAttribute(attribute);
    if (value === null) {
      if (is_clickable(element)) return false;
      continue;
    }
    if (value === 'false') return false;
    if (value === 'deep') return true;
    if (value === '' || value === 'true') return element === event.target;
  }
  return false;
}

document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2) || !in_drag_region(event)) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  window[__TEMPLATE_page_bridge__].request(
    event.detail === 1 ? 'plugin:window|start_dragging' : 'plugin:window|internal_toggle_maximize');
});
