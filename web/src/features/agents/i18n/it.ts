// Texts of the agent turn, the Node.js runtime wrappers and the agent settings
// (built-in avatar names and the settings' refusals), by namespace.
export const it = {
  errors: {
    agentPromptInactive: "Il modello non ha prodotto attività per troppo tempo. Esecuzione interrotta automaticamente.",
    agentToolInactive: "Un tool non ha risposto per troppo tempo. Esecuzione interrotta automaticamente.",
    agentRetryingAfterInactivity: "Nuovo tentativo dopo inattività",
    agentRun: "Errore durante l’esecuzione dell’agente",
    agentNoResult: "L’agente non ha prodotto un risultato con questo modello.",
  },
  workspace: {
    loginFailed: "Accesso non riuscito",
  },
  env: {
    runtimeDesktopOnly: "L’ambiente locale si configura nell’app desktop Plinthwick Office.",
    nodeSource: {
      custom: "Percorso personalizzato",
      bundled: "Node di Plinthwick",
      detected: "Node del computer",
      missing: "Node.js non trovato",
    },
  },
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
