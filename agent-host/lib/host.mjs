import { Catalog } from './catalog.mjs';
import { createGitMethods } from './git/index.mjs';
import { RemoteCredentials } from './credentials.mjs';
import { LatencyLog } from './latency.mjs';
import { McpApprovals } from './mcp/approvals.mjs';
import { McpCredentials } from './mcp/credentials.mjs';
import { McpLogins } from './mcp/login.mjs';
import { McpServers } from './mcp/servers.mjs';
import { McpSignIns } from './mcp/sign_ins.mjs';
import { Logins } from './login.mjs';
import { unknownMethod } from './methods.mjs';
import { createOfficeImageMethods } from './office_images.mjs';
import { createProviders } from './providers/index.mjs';
import { Redactor } from './redact.mjs';
import { DocumentWorkspaces } from './documents/workspace.mjs';
import { createRunMethods } from './runs/index.mjs';
import { PlanChecks } from './runs/plan_check.mjs';
import { Sessions } from './sessions.mjs';
import { loadSettings } from './settings.mjs';
import { listGlobalSkills } from './skills.mjs';

// The host behind both front ends (line protocol and HTTP): one call per
// method, events through `emit`, diagnostics through `log` (always redacted).
export function createHost({ emit, writeLog = (text) => process.stderr.write(`${text}\n`), env = process.env }) {
  const settings = loadSettings(env);
  const redactor = new Redactor();
  const log = (text) => writeLog(redactor.text(text));
  const credentials = new RemoteCredentials({ env, redactor });
  let catalog = null;
  const defaultProvider = () => catalog?.defaults().providerId;
  const providers = createProviders({ settings, log, env, credentials, defaultProvider });
  catalog = new Catalog({ env, providers, settings });
  const latency = new LatencyLog(log);
  const inactivityMs = Number(settings.watchdog?.inactivityMs) || undefined;
  // The application starts the host for teammates' runs with this flag.
  const teammatesOnly = env.FENNICK_REMOTE_RUN === '1';
  const mcpCredentials = new McpCredentials({ env, redactor });
  const mcp = new McpServers({
    env,
    credentials: mcpCredentials,
    approvals: new McpApprovals({ env }),
    signIns: new McpSignIns({ credentials: mcpCredentials, redactor }),
  });
  const mcpLogins = new McpLogins({ env, credentials: mcpCredentials, redactor });
  const documents = new DocumentWorkspaces();
  const sessions = new Sessions({ emit, providers, redactor, mcp, documents, inactivityMs, teammatesOnly });
  const logins = new Logins({ emit, providers, redactor });
  const projectRuns = createRunMethods({ emit: (payload) => emit(redactor.deep(payload)) });
  const planChecks = new PlanChecks();

  const methods = {
    ping: () => ({ pong: true }),
    prompt: (params) => sessions.prompt(params),
    abort: (params) => {
      planChecks.abort(params?.sessionKey);
      return sessions.abort(params);
    },
    waitPrompt: (params) => sessions.waitPrompt(params),
    respondRequest: (params) => sessions.respondRequest(params),
    login: (params) => logins.login(params),
    loginInput: (params) => logins.loginInput(params),
    cancelLogin: () => logins.cancelLogin(),
    catalog: () => catalog.catalog(),
    officeCatalog: (params) => catalog.officeCatalog(params),
    listGlobalSkills: () => listGlobalSkills(env),
    setDefaultModel: (params) => catalog.setDefaultModel(params),
    logout: (params) => catalog.logout(params),
    claudeCodeRemoteTokenStatus: () => credentials.tokenStatus('claudeCode'),
    setClaudeCodeRemoteToken: (params) => credentials.setToken('claudeCode', params),
    removeClaudeCodeRemoteToken: () => credentials.removeToken('claudeCode'),
    setCopilotRemoteToken: (params) => credentials.setToken('copilot', params),
    removeCopilotRemoteToken: () => credentials.removeToken('copilot'),
    removeCursorRemoteLogin: () => credentials.removeCursorLogin(),
    remoteCredentialsStatus: () => credentials.status(providers),
    closeOfficeProcesses: () => sessions.stopOfficeRuns(),
    recordOfficeLatency: (params) => latency.record(params.sample),
    mcpListCredentials: (params) => mcpCredentials.list(params),
    mcpSetCredential: (params) => mcpCredentials.set(params),
    mcpDeleteCredential: (params) => mcpCredentials.delete(params),
    mcpListOAuth: () => mcpCredentials.signedIn(),
    mcpLogin: (params) => mcpLogins.login(params),
    mcpForgetServerCredentials: (params) => mcpCredentials.forgetServer(params),
    mcpListTools: (params) => mcp.listTools(params),
    mcpCall: (params) => mcp.call(params),
    ...createGitMethods({ env, log }),
    ...projectRuns.methods,
    ...createOfficeImageMethods({ env }),
    documentWorkspace: (params) => documents.call(params.input),
    runPlanCheck: async (params) => redactor.deep(await planChecks.run(params)),
  };

  return {
    log,
    redact: (value) => redactor.deep(value),
    async call(method, params) {
      if (typeof method !== 'string' || !method) throw new Error('Metodo mancante.');
      const handler = Object.hasOwn(methods, method) ? methods[method] : null;
      if (handler) return handler(params ?? {});
      throw new Error(unknownMethod(method));
    },
    loginSessionKey: (params) =>
      params.remote === true ? `login:remote:${params.providerId}` : `login:${params.providerId}`,
    shutdown() {
      sessions.stopAll();
      projectRuns.runs.stopAll();
      planChecks.stopAll();
      logins.cancelLogin();
      mcpLogins.cancelAll();
    },
  };
}
