// The desktop runner service and the requests it serves: remote agent runs,
// merges, pushes and branch trees, and the secret scan a teammate's branch
// passes before it leaves this computer.
export { startDesktopRunnerService, type RunnerServiceHandle } from "./service/runnerService";
export { DesktopRunnerServiceHost } from "./service/DesktopRunnerServiceHost";
export { isRunnerSharedWith, RUNNER_SHARING_EVENT, setRunnerSharing } from "./service/sharing";
export { activeRunner, isThisDevice, subscribeActiveRunner, type ActiveRunner } from "./service/activeRunner";
export {
  registerQueueRunHandler,
  type QueueRunHandler,
  type QueueRunRow,
  type QueueRunServing,
} from "./service/queueRuns";
export {
  registerRemoteTaskRun,
  type RemoteRunContext,
  type RemoteRunInfo,
  type RemoteTaskRun,
  type RemoteTaskRunInput,
  type RemoteTaskRunOutcome,
} from "./serve/remoteAgentRun";
export { pushRemoteRunBranch, takePushOutcome, type RemoteRunPushArgs } from "./serve/remoteRunPush";
export {
  sendRemoteAgentRun,
  watchAgentRunRequest,
  type RemoteRunRequesterContext,
  type RemoteRunSettled,
  type RemoteRunTarget,
} from "./remote/sendRemoteAgentRun";
export { findingsLabel, scanBranchForSecrets, type SecretFinding } from "./secrets/secretScan";
export {
  isFinalRunStatus,
  parseAgentRunRequest,
  type AgentRunRequest,
  type RequestStatus,
} from "./requests/requestRows";
export { useRemoteGitTree, useRemotePush, TREE_POLL_MS, PUSH_POLL_MS } from "./hooks/useRemoteGit";
export { delegateColumnMerge, watchDesktopMerge } from "./remote/delegateColumnMerge";
export { findRunnerCandidates, type CandidateContext } from "./remote/runnerCandidates";
export { cancelRemoteRun, loadActiveAgentRunRequests, watchRemoteAgentRuns } from "./remote/remoteRunObserver";
export { RemoteRunnerSelect, type RemoteRunnerSelectProps } from "./components/RemoteRunnerSelect";
