// Agent runs of tasks on this computer: the choice of agents, models and
// runner, the run rules of the board columns and the project queue.
export * from "./model/agentChoice";
export * from "./model/taskModels";
export * from "./model/runnerPicker";
export * from "./model/runRules";
