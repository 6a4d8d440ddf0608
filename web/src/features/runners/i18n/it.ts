// Texts of the desktop runner records and grants.
export const it = {
  runners: {
    registerFailed: "Impossibile registrare il computer",
    releaseFailed: "Impossibile scollegare il computer",
    pinFailed: "Impossibile ricordare il computer",
    loadOwnFailed: "Impossibile leggere i computer attivi",
    loadSharedFailed: "Impossibile leggere i computer condivisi",
  },
  agentModels: {
    yourComputer: "Il tuo computer",
  },
};
