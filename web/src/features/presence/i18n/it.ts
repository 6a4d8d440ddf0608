// Texts of the people's presence statuses.
export const it = {
  presence: {
    online: "Online",
    offline: "Offline",
    unavailable: "Non disponibile",
    dnd: "Non disturbare",
    brb: "Torno subito",
    meeting: "In riunione",
  },
};
