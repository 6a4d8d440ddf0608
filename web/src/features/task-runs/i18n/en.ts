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
    remoteRunUnavailable: "{{name}}: running on another computer is not available in this version yet.",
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
    loadFailed: "Could not load the agents and the personal settings",
    waitingForModel:
      "{{name}} is waiting: the model {{model}} is not available. Set a provider and a model before trying again.",
    saveFailed: "Could not save the personal model",
    noRunnersOnline: "No computer connected: open Plinthwick Office on your PC or ask a colleague to share theirs.",
  },
};
