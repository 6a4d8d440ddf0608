// Texts of the header's search and the people it finds.
export const it = {
  search: {
    placeholder: "Cerca progetti, persone o task (#11)",
    results: "Risultati della ricerca",
    loading: "Ricerca in corso…",
    error: "Ricerca non riuscita.",
    empty: "Nessun risultato",
    personUnavailable: "Questa persona non è più disponibile.",
    peopleError: "Impossibile verificare la persona.",
    callTitle: "Raggiungi o chiama",
    reachAction: "Raggiungi",
    inviteAction: "Invita al mio tavolo",
    callAction: "Chiama",
  },
  users: { videoCallOffline: "Questa persona non è online." },
  officeInvite: {
    sent: "Invito inviato",
    alreadyPending: "Hai già un invito attivo per questo collega",
    roomUnavailable: "{{name}} non può accedere a questa stanza. Spostati nella sala comune per invitarlo.",
    goToCommon: "Spostati nella sala comune",
    failed: "Impossibile gestire l’invito",
  },
};
