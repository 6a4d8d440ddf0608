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
    stopTaskFirst: "Arrête d’abord l’exécution en cours sur cette tâche.",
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
    dialogTitleWhere: "Où j’exécute {{name}} ?",
    dialogTitle: "Comment j’exécute {{name}} ?",
    theTask: "la tâche",
    promptPinnedOffline:
      "L’ordinateur qui a commencé cette tâche est éteint. Choisis un autre ordinateur connecté pour continuer.",
    promptNoRuntime:
      "Rien ne tourne d’ici : choisis l’un des ordinateurs connectés. Tu vois le tien si Plinthwick Office est ouvert ; ceux des collègues s’ils les ont partagés.",
    promptPinnedOfflineEmpty:
      "L’ordinateur qui a commencé cette tâche est éteint et aucun autre ordinateur n’est connecté pour l’instant.",
    promptNoRuntimeNoProvider: "Rien ne tourne d’ici et aucun ordinateur connecté n’a {{provider}} configuré.",
    promptNoRuntimeEmpty:
      "Rien ne tourne d’ici et aucun ordinateur n’est connecté pour l’instant. Ouvre Plinthwick Office sur ton PC, ou demande à un collègue de partager le sien.",
    promptProviderMissing: "{{name}} utilise {{model}}, mais ce fournisseur n’est pas configuré sur cet ordinateur.",
    promptUnconfigured: "{{name}} n’a pas encore de modèle par défaut.",
    runSummary:
      "Choisis le modèle pour cette exécution de {{name}}. Tu peux enregistrer le choix comme configuration personnelle.",
    dialogBody:
      "Choisis le modèle avec lequel {{name}} travaille sur cet ordinateur. Le défaut du compte reste inchangé pour les autres.",
    connectedComputers: "Ordinateurs connectés",
    runOnTeammate: "Exécuter sur l’ordinateur d’un collègue",
    runOnTeammateHint:
      "La tâche tourne avec les identifiants et le dépôt du collègue, qui voit l’activité dans son app.",
    noRunnersWithProvider:
      "Personne n’a {{provider}} configuré sur un ordinateur allumé : configure-le dans Plinthwick Office › Fournisseurs ou demande à un collègue de le faire.",
    localExecution: "Sur cet ordinateur",
    yourModel: "Ton modèle",
    yourModelHint: "Seulement les fournisseurs authentifiés sur cet ordinateur.",
    noProvidersHere:
      "Aucun fournisseur authentifié sur cet ordinateur. Configures-en un dans Plinthwick Office › Fournisseurs.",
    runtimeUnavailable:
      "Le service des agents n’est pas disponible sur cet ordinateur. Ouvre Plinthwick Office sur le bureau et configure un fournisseur dans Plinthwick Office › Fournisseurs.",
    remember: "Enregistrer comme ma configuration pour {{name}}",
    runHereAction: "Exécuter ici",
    providerAndModel: "Fournisseur et modèle",
    provider: "Fournisseur",
    model: "Modèle",
    chooseProvider: "Choisir le fournisseur",
    chooseModel: "Choisir le modèle",
    differentFromDifficulty: "Tu utilises un modèle différent de celui de la difficulté.",
    difficultyDefault: "Sans modèle choisi, on utilise celui de la difficulté (ou celui par défaut).",
    useDifficultyModel: "Utiliser le modèle de la difficulté",
    loadFailed: "Impossible de charger les agents et les réglages personnels",
    waitingForModel:
      "{{name}} attend : le modèle {{model}} n’est pas disponible. Configure un fournisseur et un modèle avant de réessayer.",
    saveFailed: "Impossible d’enregistrer le modèle personnel",
    noRunnersOnline:
      "Aucun ordinateur connecté : ouvre Plinthwick Office sur ton PC ou demande à un collègue de partager le sien.",
  },
  tasks: {
    missingContext: "Contexte de la tâche manquant",
  },
};
