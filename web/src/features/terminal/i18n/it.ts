export const it = {
  terminal: {
    openFailed: "Impossibile aprire il terminale.",
    exited: "La shell è stata chiusa.",
    restart: "Riapri terminale",
    desktopOnly: "Il terminale è disponibile nell’app desktop Plinthwick Office.",
  },
};
