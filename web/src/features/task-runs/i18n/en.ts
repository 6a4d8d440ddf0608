import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  queue: {
    assignAgent: "Assign the task to an AI agent to have it run.",
    humanReview: "The review is done by a person. Move the task to To do only after checking it.",
    blockedError: "The task is blocked by an error. Move it to To do to have the agent run it again.",
    alreadyDone: "The task is already completed.",
    moveToTodo: "Move the task to To do when it is ready for the agent.",
    runsFromDate: "The agent runs it from {{date}}, the start date in the Gantt chart.",
    startingOn: "Starting the queue on {{name}}…",
    startedOn: "Queue started on {{name}}",
    startedOnWith: "Queue started on {{name}}. {{message}}",
    startFailedOn: "Could not start the queue on {{name}}",
    startFailed: "Could not start the queue",
    noAnswer: "The computer did not answer.",
  },
  workspace: {
    stopTaskFirst: "Stop the run going on on this task first.",
    taskNotAgentRunnable: "This task cannot be run by the agent.",
    agentsDesktop: "Agents are available in Plinthwick Office on the desktop. Start the app to talk to the models.",
    needLocalFolder: "{{name}}: set the project's local folder",
    queueAlreadyRunning: "{{name}}: the queue is already running, one task at a time.",
    queueStarted: "Queue started",
    noTodoDue: "{{name}}: no To do assigned to you due today or already started in the Gantt chart.",
    queueInterrupted: "{{name}}: queue interrupted. The running task is being stopped; the next ones stay in To do.",
    mentionConfiguredAgent:
      "{{name}}: mention a configured agent with @Name, or set provider and model on the mentioned agent",
    configureAssignedAgent: "{{name}}: set provider and model on the assigned agent",
    selectTaskModel: "{{name}}: select a model for this task",
    agentDidNotFinish: "{{name}}: the agent did not complete the task",
    agentTimeFailed: "{{name}}: could not record the agent time",
  },
  taskRuns: {
    claimLost: "The task's claim was lost before it finished.",
    manualRunStopped: "Manual run interrupted.",
    runStopped: "Run interrupted",
    failurePhase: "Task run",
    failureComment: "{{phase}} failed: {{message}}",
    remoteTaskFailed: "Could not start the remote task",
    runFailed: "Run failed",
    updateFailed: "Could not update the request",
  },
  desktop: {
    queueNoLocalFolder: "This computer has no folder for the queued projects.",
    queueAlreadyBusy: "The agent is already working on this computer.",
    queueWithoutFolder: "Without folder: {{names}}",
    queueAlreadyRunningList: "Already running: {{names}}",
  },
  agentModels: {
    dialogTitleWhere: "Where do I run {{name}}?",
    dialogTitle: "How do I run {{name}}?",
    theTask: "the task",
    promptPinnedOffline: "The computer that started this task is off. Choose another connected computer to go on.",
    promptNoRuntime:
      "Nothing runs from here: choose one of the connected computers. You see yours when Plinthwick Office is open; your colleagues' when they shared them.",
    promptPinnedOfflineEmpty:
      "The computer that started this task is off and no other computer is connected right now.",
    promptNoRuntimeNoProvider: "Nothing runs from here and no connected computer has {{provider}} set up.",
    promptNoRuntimeEmpty:
      "Nothing runs from here and no computer is connected right now. Open Plinthwick Office on your PC, or ask a colleague to share theirs.",
    promptProviderMissing: "{{name}} uses {{model}}, but that provider is not set up on this computer.",
    promptUnconfigured: "{{name}} has no default model yet.",
    runSummary: "Choose the model for this run of {{name}}. You can save the choice as your personal setting.",
    dialogBody:
      "Choose the model {{name}} works with on this computer. The account's default stays the same for the others.",
    connectedComputers: "Connected computers",
    runOnTeammate: "Run on a colleague's computer",
    runOnTeammateHint:
      "The task runs with the colleague's credentials and repository; they see the activity in their app.",
    noRunnersWithProvider:
      "Nobody has {{provider}} set up on a computer that is on: set it up in Plinthwick Office › Providers or ask a colleague to do it.",
    localExecution: "On this computer",
    yourModel: "Your model",
    yourModelHint: "Only the providers signed in on this computer.",
    noProvidersHere: "No provider is signed in on this computer. Set one up in Plinthwick Office › Providers.",
    runtimeUnavailable:
      "The agent service is not available on this computer. Open Plinthwick Office on the desktop and set up a provider in Plinthwick Office › Providers.",
    remember: "Save as my setting for {{name}}",
    runHereAction: "Run here",
    providerAndModel: "Provider and model",
    provider: "Provider",
    model: "Model",
    chooseProvider: "Choose provider",
    chooseModel: "Choose model",
    differentFromDifficulty: "You are using a model other than the difficulty's.",
    difficultyDefault: "Without a chosen model, the difficulty's (or the default) is used.",
    useDifficultyModel: "Use the difficulty's model",
    loadFailed: "Could not load the agents and the personal settings",
    waitingForModel:
      "{{name}} is waiting: the model {{model}} is not available. Set a provider and a model before trying again.",
    saveFailed: "Could not save the personal model",
    noRunnersOnline: "No computer connected: open Plinthwick Office on your PC or ask a colleague to share theirs.",
  },
  tasks: {
    missingContext: "Task context missing",
  },
};
