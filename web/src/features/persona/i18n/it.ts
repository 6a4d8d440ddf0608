// Texts of the persona's chat requests.
export const it = {
  tobbin: { chatUnavailable: "La chat con Tobbin non è ancora disponibile." },
};
