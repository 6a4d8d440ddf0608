// Records what the page receives so the desktop tests can read it back.
window.__received = [];
window.__foreign = new Promise((resolve) => {
  window.addEventListener("message", (e) => {
    if (typeof e.data === "string" && e.data.startsWith("{")) resolve(JSON.parse(e.data));
  });
});
