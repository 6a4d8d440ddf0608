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
  },
  users: { videoCallOffline: "Questa persona non è online." },
  presence: {
    online: "Online",
    offline: "Offline",
    unavailable: "Non disponibile",
    dnd: "Non disturbare",
    brb: "Torno subito",
    meeting: "In riunione",
  },
};
