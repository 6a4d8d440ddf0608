// Texts of the persona: its window, its mascot and its chat.
export const it = {
  tobbin: {
    ask: "Chiedi a Tobbin",
    colleague: "Il tuo collega d’ufficio",
    closePanel: "Chiudi Tobbin",
    backgroundReply: "Una risposta in corso continua in sottofondo",
    emptyHistory: "Chiedimi qualcosa sul lavoro dell’ufficio.",
    thinking: "Tobbin sta preparando la risposta…",
    askPlaceholder: "Scrivi una domanda a Tobbin",
    stopReply: "Ferma la risposta",
    sendQuestion: "Invia la domanda",
    desktopChatRequired: "La chat con Tobbin è disponibile nell’applicazione desktop.",
    noModel: "Nessun modello predefinito su questo computer: sceglilo nelle impostazioni degli agenti.",
    emptyAnswer: "Tobbin non ha dato una risposta.",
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
