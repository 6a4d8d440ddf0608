// Texts of the agent settings: built-in avatar names and the settings' refusals.
export const it = {
  agentAvatars: {
    spark: "Scintilla",
    buddy: "Compagno",
    lamp: "Lampada",
    coral: "Corallo",
    puff: "Nuvola",
    star: "Stella",
    owl: "Gufo",
    fox: "Volpe",
    cat: "Gatto",
    bunny: "Coniglio",
    panda: "Panda",
    dragon: "Drago",
    wizard: "Mago",
    bot: "Robot",
    rocket: "Razzo",
    code: "Codice",
    visor: "Visore",
    droid: "Droid",
    nebula: "Nebulosa",
    alien: "Alieno",
  },
  agentSettings: {
    agentNotFound: "Agente non trovato",
  },
};
