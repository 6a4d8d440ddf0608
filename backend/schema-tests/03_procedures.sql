-- The procedures of accounts, members and invitations: their refusals (a
-- table of cases) and what each one changes when it succeeds.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('mia'),
       tests.new_user('zoe'), tests.new_user('carl'), tests.new_user('nobody');
select tests.new_account('Alfa', 'alice', 'bob', 'mia');
select tests.new_account('Beta', 'carl');
update account_members set role = 'manager' where user_id = tests.uid('mia');
update profiles set current_account_id = null where id = tests.uid('nobody');

insert into account_invites (account_id, email, role, permissions, token, expires_at) values
  (tests.account('Alfa'), 'zoe@test.local', 'manager', '["project.write", "task.write"]', 'tok-zoe', now() + interval '1 day'),
  (tests.account('Alfa'), 'old@test.local', 'member', null, 'tok-old', now() - interval '1 minute'),
  (tests.account('Alfa'), 'carl@test.local', 'member', null, 'tok-carl', now() + interval '1 day');

-- Refusals.
select tests.refused(who, q, code, msg, what)
from (values
  ('alice', 'create_account with a blank name', $$select create_account('   ')$$, 'P0001', 'Il nome dell''account è obbligatorio.'),
  ('alice', 'create_account with a long name', $$select create_account(repeat('x', 101))$$, 'P0001', 'Il nome dell''account può avere al massimo 100 caratteri.'),
  ('alice', 'switch_account to null', $$select switch_account(null)$$, '42501', 'Non fai parte di questo account.'),
  ('zoe', 'accept_account_invite with an unknown token', $$select accept_account_invite('nope')$$, 'P0001', 'Invito non valido o scaduto'),
  ('zoe', 'accept_account_invite with a null token', $$select accept_account_invite(null)$$, 'P0001', 'Invito non valido o scaduto'),
  ('nobody', 'accept_account_invite of an expired invitation', $$select accept_account_invite('tok-old')$$, 'P0001', 'Invito non valido o scaduto'),
  ('nobody', 'accept_account_invite of another address', $$select accept_account_invite('tok-zoe')$$, '42501', 'Questo invito è destinato a un altro indirizzo email.'),
  ('nobody', 'member procedures without a current account', $$select set_account_member_role(tests.uid('bob'), 'manager')$$, 'P0001', 'Nessun account selezionato.'),
  ('alice', 'set_account_member_role to owner', $$select set_account_member_role(tests.uid('bob'), 'owner')$$, 'P0001', 'Ruolo non valido.'),
  ('alice', 'set_account_member_role to null', $$select set_account_member_role(tests.uid('bob'), null)$$, 'P0001', 'Ruolo non valido.'),
  ('alice', 'set_account_member_role of a stranger', $$select set_account_member_role(tests.uid('carl'), 'manager')$$, 'P0001', 'L''utente non fa parte dell''account.'),
  ('alice', 'set_account_member_permissions with an unknown name', $$select set_account_member_permissions(tests.uid('bob'), '["task.write", "root"]')$$, '22023', 'Permesso sconosciuto: root'),
  ('alice', 'set_account_member_permissions with a number', $$select set_account_member_permissions(tests.uid('bob'), '5')$$, '22023', 'Permessi non validi.'),
  ('alice', 'set_account_member_permissions with a non-text entry', $$select set_account_member_permissions(tests.uid('bob'), '[1]')$$, '22023', 'Permessi non validi.'),
  ('alice', 'remove_account_member of a stranger', $$select remove_account_member(tests.uid('carl'))$$, 'P0001', 'L''utente non fa parte dell''account.'),
  ('alice', 'remove_account_member of the owner', $$select remove_account_member(auth.uid())$$, '42501', 'Il proprietario dell''account non può essere modificato.'),
  ('bob', 'delete_account_invite without account.invite', $$select delete_account_invite((select id from account_invites limit 1))$$, '42501', 'Non hai il permesso di gestire gli inviti di questo account.'),
  ('alice', 'delete_account_invite of an unknown invitation', $$select delete_account_invite(gen_random_uuid())$$, 'P0001', 'Invito non trovato.'),
  ('carl', 'delete_account_invite of another account', $$select delete_account_invite((select id from account_invites limit 1))$$, 'P0001', 'Invito non trovato.'),
  ('alice', 'create_account_invite with a bad address', $$select create_account_invite('not-an-address', 'member', null)$$, 'P0001', 'Indirizzo email non valido.'),
  ('alice', 'create_account_invite of a member', $$select create_account_invite('BOB@test.local', 'member', null)$$, 'P0001', 'Questa persona fa già parte dell''account.'),
  ('bob', 'set_account_games_leaderboard without account.write', $$select set_account_games_leaderboard(tests.account('Alfa'), true)$$, '42501', 'Non hai il permesso di modificare le impostazioni dell''account.'),
  ('alice', 'set_account_games_leaderboard to null', $$select set_account_games_leaderboard(tests.account('Alfa'), null)$$, 'P0001', 'Valore non valido.')
) as t(who, what, q, code, msg);

-- Invitations as the team page lists them: unexpired only, and only for
-- members who may invite.
select is(tests.read_as(who, $$select coalesce(string_agg(email, ',' order by email), '') from account_invites$$),
          expected, 'listed invitations for ' || who)
from (values ('alice', 'carl@test.local,zoe@test.local'), ('bob', ''), ('mia', '')) as t(who, expected);

-- Accepting: the invitation's role and permissions, the account becomes
-- current, and the token is spent.
select is(tests.read_as('zoe', $$select row(name, role)::text from accept_account_invite(' tok-zoe ')$$),
          '(Alfa,manager)', 'accept_account_invite returns the joined account with the role');
select is((select role || ' ' || permissions::text from account_members where user_id = tests.uid('zoe')),
          'manager ["project.write", "task.write"]', 'the member row carries the invitation''s rights');
select is((select current_account_id from profiles where id = tests.uid('zoe')), tests.account('Alfa'),
          'the joined account becomes current');
select tests.refused('zoe', $$select accept_account_invite('tok-zoe')$$, 'P0001', 'Invito non valido o scaduto',
          'a token is accepted only once');

-- Renewing an invitation keeps its link and takes the new rights.
select is(tests.read_as('alice', $$select token || ' ' || role from create_account_invite('Carl@Test.local ', 'manager', null)$$),
          'tok-carl manager', 'inviting a pending address again keeps the token and updates the role');
select is(tests.read_as('alice', $$select (token <> 'tok-old')::text || ' ' || (expires_at > now())::text from create_account_invite('old@test.local', 'member', null)$$),
          'true true', 'inviting an expired address again gives a new token and expiry');

select tests.allowed('alice', $$select delete_account_invite((select id from account_invites where email = 'carl@test.local'))$$,
          'the owner deletes an invitation');
select is((select count(*) from account_invites where email = 'carl@test.local'), 0::bigint, 'the invitation is gone');

-- Creating and switching accounts.
select is(tests.read_as('bob', $$select row(name, role)::text from create_account(' Gamma ')$$), '(Gamma,owner)',
          'create_account returns the account with the owner role');
select is((select current_account_id from profiles where id = tests.uid('bob')), tests.account('Gamma'),
          'the new account becomes current');
select tests.allowed('bob', $$select switch_account(tests.account('Alfa'))$$, 'switching to an own account');
select is((select current_account_id from profiles where id = tests.uid('bob')), tests.account('Alfa'),
          'switch_account sets the current account');

-- Roles, permissions, removal.
select tests.allowed('alice', q, what)
from (values
  ('set_account_member_role', $$select set_account_member_role(tests.uid('bob'), 'manager')$$),
  ('set_account_member_permissions from flags', $$select set_account_member_permissions(tests.uid('mia'), '{"agent.write": true, "task.write": true, "chat.write": false}')$$),
  ('set_account_games_leaderboard', $$select set_account_games_leaderboard(tests.account('Alfa'), true)$$)
) as t(what, q);
select is((select role from account_members where user_id = tests.uid('bob') and account_id = tests.account('Alfa')),
          'manager', 'the role was set');
select is((select permissions::text from account_members where user_id = tests.uid('mia')),
          '["task.write", "agent.write"]', 'permission flags are stored as a list in the canonical order');
select is((select games_leaderboard_visible from accounts where id = tests.account('Alfa')), true, 'the leaderboard flag was set');
select tests.allowed('alice', $$select set_account_member_permissions(tests.uid('mia'), null)$$, 'permissions reset to the role''s defaults');
select ok((select permissions is null from account_members where user_id = tests.uid('mia')), 'null permissions mean the defaults');

select tests.allowed('alice', $$select remove_account_member(tests.uid('bob'))$$, 'the owner removes a member');
select is((select count(*) from account_members where user_id = tests.uid('bob') and account_id = tests.account('Alfa')),
          0::bigint, 'the membership is gone');
select ok((select current_account_id is null from profiles where id = tests.uid('bob')),
          'the removed member no longer works in the account');
select is(tests.read_as('bob', $$select count(*) from account_members where account_id = tests.account('Alfa')$$), '0',
          'the removed member reads nothing of the account');

-- ensure_my_profile creates the missing row, and only the caller's.
delete from profiles where id = tests.uid('zoe');
select is(tests.read_as('zoe', $$select email || ' ' || full_name || ' ' || status from ensure_my_profile()$$),
          'zoe@test.local Zoe approved', 'ensure_my_profile creates a missing profile from the auth user');
select is(tests.read_as('zoe', $$select count(*) from ensure_my_profile()$$), '1', 'a second call returns the same row');
select is((select count(*) from profiles where id = tests.uid('zoe')), 1::bigint, 'one profile row exists');

-- Sign-ups and e-mail changes made by the auth service's own role reach the profiles.
select set_config('role', 'plinthwick_auth', true);
insert into auth.users (email, raw_user_meta_data) values ('signup@test.local', '{"name": " Sig ", "locale": "en"}');
update auth.users set email = 'zoe.new@test.local' where email = 'zoe@test.local';
select tests.act_as_operator();
select is((select full_name || ' ' || locale || ' ' || status from profiles where email = 'signup@test.local'),
          'Sig en approved', 'a sign-up gets its profile from the auth user''s metadata');
select is((select email from profiles where id = tests.uid('zoe.new')), 'zoe.new@test.local', 'profile e-mail follows the auth user');

-- The permission model.
select is(private.effective_permissions(role, perms), expected, 'effective permissions: ' || what)
from (values
  ('owner with a list', 'owner', '["task.write"]'::jsonb,
   array['project.write', 'task.write', 'chat.write', 'account.write', 'account.invite', 'agent.create', 'agent.write']),
  ('member without a list', 'member', null, array['task.write', 'chat.write']),
  ('manager with an empty list', 'manager', '[]', array['project.write', 'task.write', 'chat.write', 'account.write']),
  ('padded duplicates and unknown names', 'member', '[" agent.write", "agent.write", "bogus"]', array['agent.write']),
  ('an unknown role', 'guest', null, array[]::text[])
) as t(what, role, perms, expected);

select * from finish();
rollback;
