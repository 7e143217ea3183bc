// 10. window.print asks the host to print the page.
window.print = () => window[__TEMPLATE_page_bridge__].request('plugin:webview|print');
