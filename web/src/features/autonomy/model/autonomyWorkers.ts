import { runAutonomyActionClaim } from "../workers/autonomyAction";
import { runPendingTaskExecution } from "../workers/taskOrchestration";
import { runPendingTaskPreparation } from "../workers/taskPreparation";
import { runPendingTaskReview } from "../workers/taskReview";
import { runProjectPlanStep } from "../workers/projectPlanWorker";
import type { NamedWorker } from "./workerPass";

/** The workers in the order every tick tries them. */
export const AUTONOMY_WORKERS: readonly NamedWorker[] = [
  { name: "project-plan-worker", run: (context) => runProjectPlanStep(context) },
  { name: "office-task-preparation", run: (context) => runPendingTaskPreparation(context) },
  { name: "office-task-orchestration", run: (context) => runPendingTaskExecution(context) },
  { name: "office_autonomy_claim", run: (context) => runAutonomyActionClaim(context, "office_autonomy_claim") },
  { name: "office-task-review", run: (context) => runPendingTaskReview(context) },
  {
    name: "office_autonomy_claim_created_task",
    run: (context) => runAutonomyActionClaim(context, "office_autonomy_claim_created_task"),
  },
];
