// Texts of the agent turn and of the Node.js runtime wrappers, by language
// and namespace.
export const agents = {
  it: {
    errors: {
      agentPromptInactive:
        "Il modello non ha prodotto attività per troppo tempo. Esecuzione interrotta automaticamente.",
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
  },
  en: {
    errors: {
      agentPromptInactive: "The model showed no activity for too long. The run was stopped automatically.",
      agentToolInactive: "A tool did not answer for too long. The run was stopped automatically.",
      agentRetryingAfterInactivity: "Retrying after inactivity",
      agentRun: "Error while running the agent",
      agentNoResult: "The agent did not produce a result with this model.",
    },
    workspace: {
      loginFailed: "Sign-in failed",
    },
    env: {
      runtimeDesktopOnly: "The local environment is set up in the Plinthwick Office desktop app.",
      nodeSource: {
        custom: "Custom path",
        bundled: "Plinthwick’s Node",
        detected: "This computer’s Node",
        missing: "Node.js not found",
      },
    },
  },
  de: {
    errors: {
      agentPromptInactive: "Das Modell war zu lange inaktiv. Die Ausführung wurde automatisch beendet.",
      agentToolInactive: "Ein Tool hat zu lange nicht geantwortet. Die Ausführung wurde automatisch beendet.",
      agentRetryingAfterInactivity: "Neuer Versuch nach Inaktivität",
      agentRun: "Fehler bei der Ausführung des Agenten",
      agentNoResult: "Der Agent hat mit diesem Modell kein Ergebnis geliefert.",
    },
    workspace: {
      loginFailed: "Anmeldung fehlgeschlagen",
    },
    env: {
      runtimeDesktopOnly: "Die lokale Umgebung wird in der Desktop-App Plinthwick Office eingerichtet.",
      nodeSource: {
        custom: "Eigener Pfad",
        bundled: "Node von Plinthwick",
        detected: "Node dieses Computers",
        missing: "Node.js nicht gefunden",
      },
    },
  },
  fr: {
    errors: {
      agentPromptInactive: "Le modèle est resté inactif trop longtemps. L’exécution a été arrêtée automatiquement.",
      agentToolInactive: "Un outil n’a pas répondu pendant trop longtemps. L’exécution a été arrêtée automatiquement.",
      agentRetryingAfterInactivity: "Nouvelle tentative après inactivité",
      agentRun: "Erreur pendant l’exécution de l’agent",
      agentNoResult: "L’agent n’a produit aucun résultat avec ce modèle.",
    },
    workspace: {
      loginFailed: "Échec de la connexion",
    },
    env: {
      runtimeDesktopOnly: "L’environnement local se configure dans l’application de bureau Plinthwick Office.",
      nodeSource: {
        custom: "Chemin personnalisé",
        bundled: "Node de Plinthwick",
        detected: "Node de l’ordinateur",
        missing: "Node.js introuvable",
      },
    },
  },
  es: {
    errors: {
      agentPromptInactive:
        "El modelo no mostró actividad durante demasiado tiempo. La ejecución se detuvo automáticamente.",
      agentToolInactive:
        "Una herramienta no respondió durante demasiado tiempo. La ejecución se detuvo automáticamente.",
      agentRetryingAfterInactivity: "Nuevo intento tras inactividad",
      agentRun: "Error durante la ejecución del agente",
      agentNoResult: "El agente no produjo un resultado con este modelo.",
    },
    workspace: {
      loginFailed: "Error al iniciar sesión",
    },
    env: {
      runtimeDesktopOnly: "El entorno local se configura en la aplicación de escritorio Plinthwick Office.",
      nodeSource: {
        custom: "Ruta personalizada",
        bundled: "Node de Plinthwick",
        detected: "Node del ordenador",
        missing: "Node.js no encontrado",
      },
    },
  },
};

export default agents;
