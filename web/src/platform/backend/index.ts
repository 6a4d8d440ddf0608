// The backend client and the conventions every caller of the backend follows.
export { backendClient, backendConfig, currentAccessToken } from "./client";
export {
  OfficeRpcError,
  callOfficeRpc,
  callRpcWithTexts,
  dataOrThrow,
  rowsOrThrow,
  fetchAllPages,
  fetchCountedPages,
  fetchInChunks,
  isAccessDeniedError,
  type BackendError,
  type CountedRowsAnswer,
  type ReadResult,
  type RowsAnswer,
} from "./results";
export { isNetworkError, isOnline, isRetryableError, settleWithin } from "./network";
export { creativeTableErrorText } from "./creativeTableErrorText";
export { FunctionCallError, invokeOfficeAi, invokeWithSession, type OfficeAiRequest } from "./functions";
export { createTimingRecorder, type TimingOutcome, type TimingRecorder } from "./timingRecorder";
export {
  endDirectCallOnExit,
  fetchRpcWithPriority,
  leaveAppPresenceOnExit,
  leaveGroupCallOnExit,
  releaseDesktopRunnerOnExit,
  sendKeepaliveRpc,
} from "./rawRest";
