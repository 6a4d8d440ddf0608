export const it = {
  projects: {
    chatTitle: "Chat progetto",
    chatMembers: 'Conversazione tra i membri di "{{name}}"',
    chatClose: "Chiudi chat",
    chatEmptyBody: "Scrivi il primo messaggio per iniziare la conversazione con il team.",
    chatNoPermission: "Non hai il permesso di scrivere nella chat di questo progetto.",
    chatPlaceholder: "Scrivi un messaggio… Usa @ per menzionare",
    chatHint: "Invio con Invio · Nuova riga con Maiusc+Invio",
    messageSendError: "Errore durante l'invio del messaggio",
    chatMessageUpdated: "Messaggio aggiornato",
    chatEditError: "Errore durante la modifica del messaggio",
    chatMessageDeleted: "Messaggio eliminato",
    chatDeleteError: "Errore durante l'eliminazione del messaggio",
    chatMissingScope: "Progetto o utente mancante",
    chatMessageNotFound: "Messaggio non trovato",
    chatSend: "Invia",
    chatEdit: "Modifica",
    chatDelete: "Elimina",
    chatComposerLabel: "Messaggio",
    chatEditLabel: "Modifica messaggio",
  },
  dashboard: {
    noMessages: "Nessun messaggio",
  },
  common: {
    edited: "modificato",
  },
};
