// Texts of the persona: its window, its mascot and its chat.
export const it = {
  tobbin: {
    chatUnavailable: "La chat con Tobbin non è ancora disponibile.",
    talk: "Parla con Tobbin",
    unread: "Aggiornamenti da leggere",
    desktopHint: "Trascinami, lanciami o fai doppio clic per parlare",
    petThanks: "Grazie, che bello!",
  },
  workspace: {
    working: "Al lavoro",
    workingOn: "Al lavoro su {{project}}",
    waitingTask: "In attesa di un task",
  },
};
