// A project's plan as the pages read it: the newest version with its phase
// states and task links, and the progress of its tasks and phases.
export * from "./model/planTypes";
export * from "./model/planProgress";
export { emitProjectPlanChanged, loadProjectPlans, PROJECT_PLAN_CHANGED_EVENT } from "./api/planQuery";
export * from "./model/planValidation";
export {
  approveProjectPlan,
  requestedStartKeys,
  requestProjectPlanStart,
  resumeProjectPlanWork,
} from "./api/planOperations";
