// Texts of the projects store.
export const it = {
  projects: {
    notAuthenticated: "Utente non autenticato",
    emptyAnswer: "Risposta vuota dal server",
  },
  errors: {
    noActiveAccount: "Nessun account attivo",
  },
};
