import { translate } from "@/platform/i18n/translator";
import { runAutonomyActionClaim } from "../workers/autonomyAction";
import { runPendingTaskExecution } from "../workers/taskOrchestration";
import { runPendingTaskPreparation } from "../workers/taskPreparation";
import { runPendingTaskReview } from "../workers/taskReview";
import type { AutonomyWorker, NamedWorker } from "./workerPass";

// A worker whose module is not part of this build: it throws, so the
// scheduler backs it off like any failing worker and says why.
function notBuiltYet(name: string): AutonomyWorker {
  return async () => {
    throw new Error(translate("autonomy.workerNotAvailable", { name }));
  };
}

/** The workers in the order every tick tries them. */
export const AUTONOMY_WORKERS: readonly NamedWorker[] = [
  { name: "project-plan-worker", run: notBuiltYet("project-plan-worker") },
  { name: "office-task-preparation", run: (context) => runPendingTaskPreparation(context) },
  { name: "office-task-orchestration", run: (context) => runPendingTaskExecution(context) },
  { name: "office_autonomy_claim", run: (context) => runAutonomyActionClaim(context, "office_autonomy_claim") },
  { name: "office-task-review", run: (context) => runPendingTaskReview(context) },
  {
    name: "office_autonomy_claim_created_task",
    run: (context) => runAutonomyActionClaim(context, "office_autonomy_claim_created_task"),
  },
];
