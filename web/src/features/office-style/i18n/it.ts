// Texts of the office style setting.
export const it = {
  profile: {
    officeStyle: "Stile dell'ufficio",
    officeStyleGrid: "Griglia",
    officeStyleIsometric: "Isometrico",
    officeLoadFailed: "Impossibile caricare lo stile dell'ufficio.",
    officeSaveFailed: "Impossibile salvare lo stile. La scelta precedente è rimasta attiva.",
  },
};
