// Texts of the MCP servers: command checks, the ready-made servers and action requests.
export const it = {
  mcp: {
    commandMissing: "Indica il comando del server MCP",
    commandTooLong: "Comando troppo lungo",
    argumentTooLong: "Argomento troppo lungo",
    operationFailed: "Operazione MCP non riuscita",
    accountUnavailable: "Account non disponibile",
    nameRequired: "Indica un nome",
    invalidUrl: "URL MCP non valido",
    invalidCredentialKey: "Nome credenziale non valido",
    credentialValueRequired: "Indica il valore della credenziale",
    connected: "Collegato",
    loggingIn: "Accesso in corso",
    loginUpdated: "Accesso aggiornato",
    loginDone: "Accesso completato",
    catalog: {
      filesystem: "Legge e scrive file. Aggiungi la cartella consentita come ultimo argomento.",
      fetch: "Scarica contenuti da URL pubblici.",
      github: "Repository, issue e pull request.",
      braveSearch: "Ricerca sul web.",
      vercel: "Progetti, deploy e log.",
      supabase: "Progetti, database e SQL.",
      firebase: "Progetti, Auth, Firestore e Storage.",
      playwright: "Automatizza il browser con snapshot accessibili.",
      agentDesktop: "Automatizza le app desktop tramite accessibilità. Serve il comando agent-desktop installato.",
      maestro: "Test dell’interfaccia su iOS e Android. Serve il comando maestro installato.",
    },
  },
  workspace: {
    mcpActionPrompt:
      "Esegui l’azione richiesta per questa task usando gli strumenti MCP del server “{{server}}” ({{slug}}).",
    mcpActionVerification:
      "Verifica lo stato attuale della risorsa del progetto prima di eseguire l’azione e riporta il risultato. Mantieni i permessi e le approvazioni MCP previsti.",
  },
};
