import { createHash } from 'node:crypto';
import { createServer } from 'node:http';

export const ACCESS_TOKEN = 'mcp-access-7c1e9a55d3b04f2a';
export const REFRESH_TOKEN = 'mcp-refresh-41d0c2b7e9f8a613';

/** @param {import('node:http').Server} server */
export function portOf(server) {
  return /** @type {import('node:net').AddressInfo} */ (server.address()).port;
}

// A local authorization server in front of an MCP server: metadata,
// registration, an authorize step that approves at once, a token exchange
// that holds the code to its PKCE verifier, a refresh grant that rotates
// both tokens, and the MCP endpoint itself, which takes only the current
// access token (it answers tools/list as an event stream).
export function startAuthorizationServer() {
  /** @type {{ registrations: any[], authorizations: Record<string, string>[], exchanges: Record<string, string>[], bearers: string[] }} */
  const seen = { registrations: [], authorizations: [], exchanges: [], bearers: [] };
  const codes = new Map();
  const state = { expiresIn: 3600, access: ACCESS_TOKEN, refresh: REFRESH_TOKEN, rotations: 0, refuseRefresh: false };
  const issue = (json, access, refresh, expiresIn = state.expiresIn) => {
    state.access = access;
    state.refresh = refresh;
    return json(200, {
      access_token: access,
      refresh_token: refresh,
      token_type: 'Bearer',
      expires_in: expiresIn,
    });
  };
  const server = createServer(async (request, response) => {
    const url = new URL(request.url ?? '/', 'http://127.0.0.1');
    const origin = `http://127.0.0.1:${portOf(server)}`;
    const json = (status, body) =>
      response.writeHead(status, { 'Content-Type': 'application/json' }).end(JSON.stringify(body));
    let body = '';
    for await (const chunk of request) body += chunk;
    if (url.pathname === '/.well-known/oauth-protected-resource') {
      return json(200, { resource: `${origin}/mcp`, authorization_servers: [origin] });
    }
    if (url.pathname === '/.well-known/oauth-authorization-server') {
      return json(200, {
        issuer: origin,
        authorization_endpoint: `${origin}/authorize`,
        token_endpoint: `${origin}/token`,
        registration_endpoint: `${origin}/register`,
      });
    }
    if (url.pathname === '/register') {
      seen.registrations.push(JSON.parse(body));
      return json(201, { client_id: 'client-1' });
    }
    if (url.pathname === '/authorize') {
      const params = Object.fromEntries(url.searchParams);
      seen.authorizations.push(params);
      codes.set('code-1', params.code_challenge);
      const back = new URL(params.redirect_uri);
      back.search = new URLSearchParams({ code: 'code-1', state: params.state }).toString();
      return response.writeHead(302, { Location: back.href }).end();
    }
    if (url.pathname === '/token') {
      const params = Object.fromEntries(new URLSearchParams(body));
      seen.exchanges.push(params);
      if (params.grant_type === 'refresh_token') {
        if (state.refuseRefresh || params.refresh_token !== state.refresh) return json(400, { error: 'invalid_grant' });
        state.rotations += 1;
        return issue(json, `${ACCESS_TOKEN}-r${state.rotations}`, `${REFRESH_TOKEN}-r${state.rotations}`, 3600);
      }
      const challenge = createHash('sha256')
        .update(params.code_verifier ?? '')
        .digest('base64url');
      if (codes.get(params.code) !== challenge) return json(400, { error: 'invalid_grant' });
      return issue(json, ACCESS_TOKEN, REFRESH_TOKEN);
    }
    if (url.pathname === '/mcp') {
      const bearer = (request.headers.authorization ?? '').replace(/^Bearer /, '');
      seen.bearers.push(bearer);
      if (bearer !== state.access) return json(401, { error: 'invalid_token' });
      const message = JSON.parse(body);
      if (message.id === undefined) return response.writeHead(202).end();
      if (message.method === 'tools/list') {
        const answer = { jsonrpc: '2.0', id: message.id, result: { tools: [{ name: 'whoami' }] } };
        return response
          .writeHead(200, { 'Content-Type': 'text/event-stream' })
          .end(`event: message\ndata: ${JSON.stringify(answer)}\n\n`);
      }
      return json(200, { jsonrpc: '2.0', id: message.id, result: { serverInfo: { name: 'fake' } } });
    }
    return json(404, {});
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, seen, state })));
}
