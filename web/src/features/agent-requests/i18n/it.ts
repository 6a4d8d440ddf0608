// Texts of the agent request dialog.
export const it = {
  agentRequest: {
    serverTitle: "Richiesta da {{server}}",
    title: "Conferma richiesta dell’agente",
    description: "Il run è in attesa della tua risposta per continuare.",
    unsupported:
      "Questa richiesta richiede un tipo di verifica o un modulo non ancora supportato. Puoi rifiutarla o annullarla.",
    decline: "Rifiuta",
    accept: "Approva",
    choose: "Seleziona una risposta",
  },
};
