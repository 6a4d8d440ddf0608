// The enriched task records agent runs, queues and the board read: tasks with
// their dependencies, people, agents, tags and board positions.
export * from "./model/enrichedTask";
export * from "./api/projectTasks";
