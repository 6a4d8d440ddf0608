// Every event the host emits, in one place: the type names the emitters use
// and the shape of each event. A session's events also carry "sessionKey";
// any event may carry "usage". test/fixtures/events.jsonl holds one line of
// each as the host writes it; the host's tests and the web UI's event parser
// both read it, so a new event or field shows up on both sides.

export const EVENT = Object.freeze({
  start: 'start',
  providerStarted: 'provider_started',
  messageStart: 'message_start',
  textDelta: 'text_delta',
  thinkingDelta: 'thinking_delta',
  toolExecutionStart: 'tool_execution_start',
  toolExecutionEnd: 'tool_execution_end',
  activity: 'activity',
  activityEnd: 'activity_end',
  documentCheckpoint: 'document_checkpoint',
  generatedImage: 'generated_image',
  memorySources: 'memory_sources',
  request: 'request',
  requestResolved: 'request_resolved',
  final: 'final',
  cliLatency: 'cli_latency',
  done: 'done',
  error: 'error',
  loginUrl: 'login_url',
  loginOutput: 'login_output',
});

/**
 * @typedef {{ toolCallId: string | null, toolName: string, args: unknown,
 *   isError: boolean, result: unknown, label: string, detail: string | null }} ToolEnd
 * @typedef {{ type: 'start' }
 *   | { type: 'provider_started', result: { queueMs: number, providerId: string } }
 *   | { type: 'message_start' }
 *   | { type: 'text_delta', text: string }
 *   | { type: 'thinking_delta', text: string, toolCallId: string | null }
 *   | { type: 'tool_execution_start', toolCallId: string, toolName: string, args: unknown }
 *   | ({ type: 'tool_execution_end' } & ToolEnd)
 *   | { type: 'activity', label: string }
 *   | ({ type: 'activity_end' } & ToolEnd)
 *   | { type: 'document_checkpoint', toolCallId: string, result: { path: string, markdown: string, hash: string } }
 *   | { type: 'generated_image', toolCallId: string, isError: false,
 *       result: { mimeType: string, data: string, fileName: string, prompt: string } }
 *   | { type: 'generated_image', toolCallId: string, isError: true, text: string }
 *   | { type: 'memory_sources', result: { sourceIds: string[] } }
 *   | { type: 'request', requestId: string, request: unknown }
 *   | { type: 'request_resolved', requestId: string }
 *   | { type: 'final', text: string }
 *   | { type: 'cli_latency', result: { durations: { turnFinishedMs: number } } }
 *   | { type: 'done', usage?: unknown }
 *   | { type: 'error', text: string, detail: string | null, isError: true }
 *   | { type: 'login_url', url: string, text: string }
 *   | { type: 'login_output', text: string }} AgentEvent
 */

/**
 * The failure of a turn or a login: the event every road ends with when it
 * did not work.
 * @param {string} text
 * @returns {AgentEvent}
 */
export function errorEvent(text) {
  return { type: EVENT.error, text, detail: null, isError: true };
}
