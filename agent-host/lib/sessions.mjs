import { AbortedError } from './abort.mjs';
import { withAnalysisFolder } from './analysis_folder.mjs';
import { errorEvent, EVENT } from './events.mjs';
import { RunMcpServers } from './mcp/run_servers.mjs';
import { INVALID_ANSWER, structuredAnswer } from './structured_answer.mjs';

// Agent sessions: one running prompt per session key, its questions to the
// user, its abort, and the outcome kept for a later waitPrompt.

const KEPT_OUTCOMES = 500;
const DEFAULT_INACTIVITY_MS = 15 * 60 * 1000;
const DEFAULT_WATCHDOG = {
  promptTimeout: 'Il modello non ha prodotto attività per troppo tempo. Esecuzione interrotta automaticamente.',
  toolTimeout: 'Un tool non ha risposto per troppo tempo. Esecuzione interrotta automaticamente.',
};
const ABORTED = 'Esecuzione interrotta.';

function sessionKeyOf(params) {
  const key = params?.sessionKey;
  if (typeof key !== 'string' || !key) throw new Error('Chiave di sessione mancante.');
  return key;
}

export class Sessions {
  /** @type {import('./documents/workspace.mjs').DocumentWorkspaces | null} */
  documents = null;
  #running = new Map();
  #outcomes = new Map();
  #nextRequest = 1;

  constructor({
    emit,
    providers,
    redactor,
    mcp,
    documents = /** @type {import('./documents/workspace.mjs').DocumentWorkspaces | null} */ (null),
    inactivityMs = DEFAULT_INACTIVITY_MS,
    teammatesOnly = false,
  }) {
    this.teammatesOnly = teammatesOnly;
    this.documents = documents;
    this.mcp = mcp;
    this.emit = emit;
    this.providers = providers;
    this.redactor = redactor;
    this.inactivityMs = inactivityMs;
  }

  async prompt(input) {
    const sessionKey = sessionKeyOf(input);
    if (this.#running.has(sessionKey)) throw new Error('Un prompt è già in corso per questa sessione.');
    this.redactor.collectFrom(input);
    const provider = this.providers.resolve(input.provider);
    const forTeammate = this.teammatesOnly || input.remote === true;
    const run = new Run({ sessions: this, sessionKey, provider, input, forTeammate });
    this.#running.set(sessionKey, run);
    try {
      const outcome = await run.promise;
      this.#keepOutcome(sessionKey, outcome);
      return outcome;
    } finally {
      this.#running.delete(sessionKey);
    }
  }

  async abort(params) {
    const run = this.#running.get(sessionKeyOf(params));
    if (run) {
      run.stop(ABORTED);
      await run.promise;
    }
    return null;
  }

  async waitPrompt(params) {
    const sessionKey = sessionKeyOf(params);
    const run = this.#running.get(sessionKey);
    const outcome = run ? await run.promise : this.#outcomes.get(sessionKey);
    // The code, not the text, tells a caller the session is unknown here.
    if (!outcome)
      return { ok: false, code: 'session-not-found', error: 'Nessuna esecuzione trovata per questa sessione.' };
    return outcome.ok ? { ok: true } : { ok: false, error: outcome.error };
  }

  respondRequest(params) {
    const run = this.#running.get(sessionKeyOf(params));
    const waiting = run?.requests.get(params.requestId);
    if (!waiting) throw new Error('Richiesta non trovata o già chiusa.');
    const answer = params.answer;
    if (!answer || typeof answer !== 'object' || Array.isArray(answer)) throw new Error('Risposta non valida.');
    for (const question of waiting.request?.params?.questions ?? []) {
      if (question?.isSecret) this.redactor.add(answer.answers?.[question.id]);
    }
    waiting.settle(answer);
    return null;
  }

  stopAll() {
    for (const run of this.#running.values()) run.stop(ABORTED);
  }

  // The office's own agent jobs, stopped before an account switch or sign-out.
  stopOfficeRuns() {
    for (const run of this.#running.values()) {
      if (run.office) run.stop(ABORTED);
    }
    return null;
  }

  newRequestId() {
    return `request-${this.#nextRequest++}`;
  }

  // The session key is the event's address, the caller's own name for its
  // turn: it stays as given even when it holds a value the input gave under
  // a secret's name (an office job's lease token), or no listener would know
  // the event for its own.
  send(sessionKey, event) {
    this.emit({ ...this.redactor.deep(event), sessionKey });
  }

  #keepOutcome(sessionKey, outcome) {
    this.#outcomes.delete(sessionKey);
    this.#outcomes.set(sessionKey, outcome);
    if (this.#outcomes.size > KEPT_OUTCOMES) this.#outcomes.delete(this.#outcomes.keys().next().value);
  }
}

class Run {
  requests = new Map();
  #controller = new AbortController();
  /** @type {NodeJS.Timeout | undefined} */
  #timer = undefined;
  #openTools = new Set();

  constructor({ sessions, sessionKey, provider, input, forTeammate }) {
    this.sessions = sessions;
    this.forTeammate = forTeammate;
    this.sessionKey = sessionKey;
    this.office = input.officeChat === true;
    this.watchdog = { ...DEFAULT_WATCHDOG, ...(input.watchdogMessages ?? {}) };
    this.promise = this.#execute(provider, input);
  }

  stop(reason) {
    this.#controller.abort(reason);
  }

  #send(event) {
    this.sessions.send(this.sessionKey, event);
  }

  // Any sign of life restarts the inactivity clock; a question to the user stops it.
  #touch() {
    clearTimeout(this.#timer);
    if (this.requests.size > 0 || this.#controller.signal.aborted) return;
    this.#timer = setTimeout(() => {
      this.stop(this.#openTools.size > 0 ? this.watchdog.toolTimeout : this.watchdog.promptTimeout);
    }, this.sessions.inactivityMs);
    this.#timer.unref();
  }

  #turnEvent(event) {
    if (event.type === EVENT.toolExecutionStart) this.#openTools.add(event.toolCallId);
    if (event.type === EVENT.toolExecutionEnd) this.#openTools.delete(event.toolCallId);
    this.#send(event);
    this.#touch();
  }

  #ask(request) {
    const requestId = this.sessions.newRequestId();
    const signal = this.#controller.signal;
    return new Promise((resolve, reject) => {
      const settle = (answer, error) => {
        this.requests.delete(requestId);
        signal.removeEventListener('abort', onAbort);
        this.#send({ type: EVENT.requestResolved, requestId });
        this.#touch();
        if (error) reject(error);
        else resolve(answer);
      };
      const onAbort = () => settle(null, new AbortedError(signal.reason));
      if (signal.aborted) {
        reject(new AbortedError(signal.reason));
        return;
      }
      signal.addEventListener('abort', onAbort, { once: true });
      this.requests.set(requestId, { request, settle: (answer) => settle(answer) });
      this.#send({ type: EVENT.request, requestId, request });
      clearTimeout(this.#timer);
    });
  }

  // A document run's checkpoint: the workspace file as it stands now, sent
  // as an event so the application keeps it as the document's draft.
  async #checkpointDocument(input, toolCallId) {
    const token = input.documentWorkspace?.token;
    if (!this.sessions.documents || typeof token !== 'string') {
      throw new Error('Questa esecuzione non ha un documento da salvare.');
    }
    const result = await this.sessions.documents.capture({ token });
    this.#send({ type: EVENT.documentCheckpoint, toolCallId, result });
    this.#touch();
    return result;
  }

  async #execute(provider, input) {
    await Promise.resolve();
    const started = Date.now();
    this.#send({ type: EVENT.start });
    this.#send({ type: EVENT.providerStarted, result: { queueMs: 0, providerId: provider.id } });
    this.#touch();
    const turn = {
      signal: this.#controller.signal,
      forTeammate: this.forTeammate,
      emit: (event) => this.#turnEvent(event),
      ask: (request) => this.#ask(request),
      // For anything the provider hands on to a model: no secret goes in a prompt.
      redact: (text) => this.sessions.redactor.text(text),
      mcp: new RunMcpServers({
        servers: this.sessions.mcp,
        input,
        ask: (request) => this.#ask(request),
        forTeammate: this.forTeammate,
      }),
      checkpointDocument: (toolCallId) => this.#checkpointDocument(input, toolCallId),
    };
    let cleanup = async () => {};
    try {
      const prepared = await withAnalysisFolder(input);
      cleanup = prepared.cleanup;
      const { text: said = '', usage } = (await provider.run(prepared.input, turn)) ?? {};
      if (this.#controller.signal.aborted) throw new AbortedError(this.#controller.signal.reason);
      // Callers that hold the answer to the schema themselves, with their own texts, do not ask for the check.
      const checked = input.checkOutputSchema === true && isSchema(input.outputSchema);
      const text = checked ? structuredAnswer(said, input.outputSchema) : said;
      this.#send({ type: EVENT.final, text });
      this.#send({ type: EVENT.cliLatency, result: { durations: { turnFinishedMs: Date.now() - started } } });
      this.#send({ type: EVENT.done, ...(usage ? { usage } : {}) });
      return { ok: true, text: this.sessions.redactor.text(text) };
    } catch (error) {
      const message = this.sessions.redactor.text(error?.message || ABORTED);
      this.#send(errorEvent(message));
      this.#send({ type: EVENT.done });
      // A turn someone stopped says so by its code (a watchdog stop is a failure).
      const aborted = this.#controller.signal.aborted && this.#controller.signal.reason === ABORTED;
      const code = aborted ? 'aborted' : error?.code === INVALID_ANSWER ? INVALID_ANSWER : null;
      return { ok: false, ...(code ? { code } : {}), error: message };
    } finally {
      await cleanup().catch(() => {});
      turn.mcp.closeAll();
      clearTimeout(this.#timer);
      for (const waiting of [...this.requests.values()]) waiting.settle(null);
    }
  }
}

function isSchema(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}
