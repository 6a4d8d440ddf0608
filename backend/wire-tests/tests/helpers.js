import { createClient } from '@supabase/supabase-js';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import ws from 'ws';

export const url = process.env.PLINTHWICK_BACKEND_URL;
export const anonKey = process.env.PLINTHWICK_PUBLISHABLE_KEY;
export const serviceKey = process.env.PLINTHWICK_SERVICE_KEY;
export const outboxDir = join(process.env.PLINTHWICK_BACKEND_DIR, 'outbox');
export const jwtSecret = /^jwt_secret=(.*)$/m.exec(readFileSync(join(process.env.PLINTHWICK_BACKEND_DIR, 'secrets'), 'utf8'))[1];

if (!url || !anonKey || !serviceKey) throw new Error('run through scripts/suites/20-backend-wire.sh');

export function client(key = anonKey, options = {}) {
  return createClient(url, key, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: ws },
    ...options,
  });
}

export const admin = () => client(serviceKey);

let counter = 0;
export function uniqueEmail(tag) {
  counter += 1;
  return `${tag}-${Date.now()}-${counter}@example.test`;
}

// The Subject header, decoded when it is an RFC 2047 encoded word.
function mailSubject(text) {
  const value = /^Subject: (.*)$/m.exec(text)[1].trim();
  const encoded = /^=\?UTF-8\?B\?(.*)\?=$/.exec(value);
  return encoded ? Buffer.from(encoded[1], 'base64').toString('utf8') : value;
}

// The newest outbox mail sent to `address`, with the link it carries.
export function lastMailTo(address) {
  const files = readdirSync(outboxDir).filter((name) => name.endsWith('.eml')).sort();
  for (const name of files.reverse()) {
    const text = readFileSync(join(outboxDir, name), 'utf8');
    if (text.includes(`To: ${address}\r\n`)) {
      const link = /X-Plinthwick-Link: (\S+)/.exec(text)[1];
      return { text, link, kind: /X-Plinthwick-Kind: (\S+)/.exec(text)[1], subject: mailSubject(text) };
    }
  }
  return null;
}

// Follows a mail link without following the redirect, and reads the session
// the fragment of the redirect carries.
export async function openLink(link) {
  const response = await fetch(link, { redirect: 'manual' });
  const location = response.headers.get('location') ?? '';
  const fragment = new URLSearchParams(location.split('#')[1] ?? '');
  return { status: response.status, location, fragment };
}

export async function signedInClient(tag) {
  const email = uniqueEmail(tag);
  const password = 'correct-horse-battery';
  const { error } = await admin().auth.admin.createUser({ email, password, email_confirm: true });
  if (error) throw error;
  const supabase = client();
  const { data, error: signInError } = await supabase.auth.signInWithPassword({ email, password });
  if (signInError) throw signInError;
  return { supabase, session: data.session, email, password };
}

export function b64url(text) {
  return Buffer.from(text).toString('base64url');
}

// A second signed-in user made a member of `owner`'s account through an
// invitation, as the app does.
export async function colleagueOf(owner, tag) {
  const colleague = await signedInClient(tag);
  const invited = await owner.supabase.rpc('create_account_invite', {
    p_email: colleague.email, p_role: 'member', p_permissions: null,
  });
  if (invited.error) throw invited.error;
  const token = (Array.isArray(invited.data) ? invited.data[0] : invited.data).token;
  const accepted = await colleague.supabase.rpc('accept_account_invite', { p_token: token });
  if (accepted.error) throw accepted.error;
  return { ...colleague, id: colleague.session.user.id, account: owner.account };
}
