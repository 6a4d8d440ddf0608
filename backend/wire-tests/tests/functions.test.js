import { test } from 'node:test';
import assert from 'node:assert/strict';
import { admin, client, lastMailTo, signedInClient, uniqueEmail, url } from './helpers.js';

test('invite-account-member creates the invitation as the caller and mails its link', async () => {
  const owner = await signedInClient('fn-owner');
  const { data: account, error: created } = await owner.supabase.rpc('create_account', { p_name: 'Inviting team' });
  assert.equal(created, null);
  const invitee = uniqueEmail('fn-invitee');
  const { data, error } = await owner.supabase.functions.invoke('invite-account-member', {
    body: { email: invitee, role: 'member', permissions: null },
  });
  assert.equal(error, null);
  assert.equal(data.email, invitee);

  const { data: invites } = await admin().from('account_invites').select('token, account_id').eq('email', invitee);
  assert.equal(invites[0].account_id, account.id);
  const mail = lastMailTo(invitee);
  assert.equal(mail.kind, 'account_invite');
  assert.equal(mail.link, `${process.env.PLINTHWICK_SITE_URL}/accept-invite?token=${invites[0].token}`);
  assert.match(mail.text, /Subject: You have been invited to Inviting team/);
});

test('the procedure\'s checks apply to the caller, and failures answer {error}', async () => {
  const loner = await signedInClient('fn-loner');
  const refused = await loner.supabase.functions.invoke('invite-account-member', { body: { email: uniqueEmail('x') } });
  assert.equal(refused.error?.name, 'FunctionsHttpError');
  assert.equal(refused.error.context.status, 400);
  assert.deepEqual(await refused.error.context.json(), { error: 'Nessun account selezionato.' });

  const cases = [
    [client(), 'invite-account-member', { email: 'a@b.cd' }, 401, /Sign in to invite members/],
    [loner.supabase, 'office-room-chat', {}, 501, /"office-room-chat" is not available yet/],
    [loner.supabase, 'no-such-function', {}, 404, /Function not found: no-such-function/],
    [loner.supabase, 'invite-account-member', [1, 2], 400, /must be a JSON object/],
  ];
  for (const [caller, name, body, status, message] of cases) {
    const { error } = await caller.functions.invoke(name, { body });
    assert.equal(error.context.status, status, name);
    assert.match((await error.context.json()).error, message);
  }
  const noToken = await fetch(`${url}/functions/v1/invite-account-member`, { method: 'POST', body: '{}' });
  assert.equal(noToken.status, 401);
});
