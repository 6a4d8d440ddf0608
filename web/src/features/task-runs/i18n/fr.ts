import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  queue: {
    assignAgent: "Assigne la tâche à un agent IA pour la faire exécuter.",
    humanReview: "La revue est faite par une personne. Déplace la tâche dans To do seulement après une vérification.",
    blockedError: "La tâche est bloquée par une erreur. Déplace-la dans To do pour que l’agent l’exécute à nouveau.",
    alreadyDone: "La tâche est déjà terminée.",
    moveToTodo: "Déplace la tâche dans To do quand elle est prête pour l’agent.",
    runsFromDate: "L’agent l’exécute à partir du {{date}}, la date de début dans le Gantt.",
    startingOn: "Démarrage de la file sur {{name}}…",
    startedOn: "File démarrée sur {{name}}",
    startedOnWith: "File démarrée sur {{name}}. {{message}}",
    startFailedOn: "Impossible de démarrer la file sur {{name}}",
    startFailed: "Impossible de démarrer la file",
    noAnswer: "L’ordinateur n’a pas répondu.",
  },
  workspace: {
    taskNotAgentRunnable: "Cette tâche ne peut pas être exécutée par l’agent.",
    agentsDesktop:
      "Les agents sont disponibles dans Plinthwick Office sur le bureau. Lance l’app pour parler aux modèles.",
    needLocalFolder: "{{name}} : indique le dossier local du projet",
    queueAlreadyRunning: "{{name}} : la file est déjà en cours, une tâche à la fois.",
    queueStarted: "File démarrée",
    noTodoDue: "{{name}} : aucune To do qui t’est assignée à échéance aujourd’hui ou déjà commencée dans le Gantt.",
    queueInterrupted: "{{name}} : file interrompue. La tâche en cours est arrêtée ; les suivantes restent dans To do.",
    mentionConfiguredAgent:
      "{{name}} : mentionne un agent configuré avec @Nom, ou configure fournisseur et modèle sur l’agent mentionné",
    configureAssignedAgent: "{{name}} : configure fournisseur et modèle sur l’agent assigné",
    selectTaskModel: "{{name}} : choisis un modèle pour cette tâche",
    agentDidNotFinish: "{{name}} : l’agent n’a pas terminé la tâche",
    agentTimeFailed: "{{name}} : impossible d’enregistrer le temps de l’agent",
    remoteRunUnavailable:
      "{{name}} : l’exécution sur un autre ordinateur n’est pas encore disponible dans cette version.",
  },
  taskRuns: {
    claimLost: "La prise en charge de la tâche a été perdue avant la fin.",
    manualRunStopped: "Exécution manuelle interrompue.",
    runStopped: "Exécution interrompue",
    failurePhase: "Exécution de la tâche",
    failureComment: "{{phase}} échouée : {{message}}",
    remoteTaskFailed: "Impossible de démarrer la tâche distante",
    runFailed: "Exécution échouée",
    updateFailed: "Impossible de mettre à jour la demande",
  },
  desktop: {
    queueNoLocalFolder: "Cet ordinateur n’a pas le dossier des projets en file.",
    queueAlreadyBusy: "L’agent travaille déjà sur cet ordinateur.",
    queueWithoutFolder: "Sans dossier : {{names}}",
    queueAlreadyRunningList: "Déjà en cours : {{names}}",
  },
  agentModels: {
    loadFailed: "Impossible de charger les agents et les réglages personnels",
    waitingForModel:
      "{{name}} attend : le modèle {{model}} n’est pas disponible. Configure un fournisseur et un modèle avant de réessayer.",
    saveFailed: "Impossible d’enregistrer le modèle personnel",
    noRunnersOnline:
      "Aucun ordinateur connecté : ouvre Plinthwick Office sur ton PC ou demande à un collègue de partager le sien.",
  },
};
