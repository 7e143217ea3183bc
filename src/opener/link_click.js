// A primary-button click on a link that wants a new window (target _blank,
// or Control or Shift held) to a web, mail or telephone URL asks the host to
// open the URL with the desktop's handler instead of following it here.
window.addEventListener('click', (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const link = event.composedPath().find((node) => node instanceof Node && node.nodeName.toUpperCase() === 'A');
  if (!link || !link.href) return;
  if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
  const url = new URL(link.href);
  if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
  event.preventDefault();
  window[__TEMPLATE_page_bridge__].request('plugin:opener|open_url', { url });
});
