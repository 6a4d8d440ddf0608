// Turns of the agent host's scripted agent that several browser roads share.

/** The tester reads one file of the task's worktree and passes every criterion of its checklist, citing that read. */
export function testerPassingTurn(file, summary, evidence) {
  return {
    match: '"repository"',
    steps: [
      { tool: "read", args: { path: file } },
      {
        final: {
          json: {
            summary,
            checks: {
              $each: "input.task.review_checklist",
              $as: { id: "{{item.id}}", status: "passed", coverage: "complete", limitations: [], evidence },
            },
            manualMigrations: [],
          },
        },
      },
    ],
  };
}

/** The persona hands the task to its first developer with the instruction. */
export function executeTurn(instruction, reason) {
  return {
    match: '"developers"',
    steps: [{ final: { json: { decision: "execute", agentId: "{{input.developers.0.id}}", instruction, reason } } }],
  };
}

/** The persona observes a mission: its goal and the first task of the knowledge, keeping `fact` about that task. */
export function missionObservingTurn(fact) {
  return {
    match: '"kind":"mission"',
    steps: [
      {
        final: {
          json: {
            answer: "Osservato: {{input.request.goal}}, resta {{input.knowledge.tasks.0.name}}.",
            sourceIds: ["{{input.knowledge.tasks.0.sourceId}}"],
            memories: [{ sourceId: "{{input.knowledge.tasks.0.sourceId}}", content: fact }],
            actions: [],
          },
        },
      },
    ],
  };
}
