-- Nobody raises their own approval, role or permissions: not by writing
-- their profile or membership row, not through the member procedures, not
-- by inviting someone with more rights than they hold.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('mia'),
       tests.new_user('dave', 'pending'), tests.new_user('other');
select tests.new_account('Alfa', 'alice', 'bob', 'mia', 'dave');
select tests.new_account('Beta', 'other');
update account_members set permissions = '["task.write", "chat.write", "account.invite"]'
where user_id = tests.uid('bob');
update account_members set role = 'manager' where user_id = tests.uid('mia');

-- Direct writes of the rows that grant access.
select tests.refused(who, q, '42501', msg, who || ' cannot ' || what)
from (values
  ('dave', 'approve himself', $$update profiles set status = 'approved' where id = auth.uid()$$, 'permission denied for table profiles'),
  ('bob', 'move his profile into a foreign account', $$update profiles set current_account_id = tests.account('Beta') where id = auth.uid()$$, 'permission denied for table profiles'),
  ('bob', 'write his profile''s id', $$update profiles set id = gen_random_uuid() where id = auth.uid()$$, 'permission denied for table profiles'),
  ('bob', 'create a profile row', $$insert into profiles (id, status) values (gen_random_uuid(), 'approved')$$, 'permission denied for table profiles'),
  ('bob', 'raise his role', $$update account_members set role = 'owner' where user_id = auth.uid()$$, 'permission denied for table account_members'),
  ('bob', 'raise his permissions', $$update account_members set permissions = '["agent.write"]' where user_id = auth.uid()$$, 'permission denied for table account_members'),
  ('bob', 'add a membership', $$insert into account_members (account_id, user_id, role) values (tests.account('Beta'), auth.uid(), 'owner')$$, 'permission denied for table account_members'),
  ('bob', 'write an invitation', $$insert into account_invites (account_id, email, role) values (tests.account('Alfa'), 'bob2@test.local', 'manager')$$, 'permission denied for table account_invites'),
  ('bob', 'set his own role', $$select set_account_member_role(auth.uid(), 'manager')$$, 'Solo il proprietario dell''account può gestire ruoli, permessi e membri.'),
  ('bob', 'set his own permissions', $$select set_account_member_permissions(auth.uid(), '["agent.write"]')$$, 'Solo il proprietario dell''account può gestire ruoli, permessi e membri.'),
  ('mia', 'set a member''s role as manager', $$select set_account_member_role(tests.uid('bob'), 'manager')$$, 'Solo il proprietario dell''account può gestire ruoli, permessi e membri.'),
  ('mia', 'remove a member as manager', $$select remove_account_member(tests.uid('bob'))$$, 'Solo il proprietario dell''account può gestire ruoli, permessi e membri.'),
  ('alice', 'demote herself as owner', $$select set_account_member_role(auth.uid(), 'member')$$, 'Il proprietario dell''account non può essere modificato.'),
  ('bob', 'invite a manager above his rights', $$select create_account_invite('new@test.local', 'manager', null)$$, 'Non puoi concedere permessi che non hai.'),
  ('bob', 'invite with a right he lacks', $$select create_account_invite('new@test.local', 'member', '["agent.create"]')$$, 'Non puoi concedere permessi che non hai.'),
  ('mia', 'invite without account.invite', $$select create_account_invite('new@test.local', 'member', null)$$, 'Non hai il permesso di invitare membri in questo account.')
) as t(who, what, q, msg);

select tests.refused('bob', $$update my_accounts set role = 'owner'$$, '55000', 'cannot update view "my_accounts"',
  'bob cannot raise his role through the accounts view');
select tests.refused('bob', $$select create_account_invite('new@test.local', 'owner', null)$$,
  'P0001', 'Ruolo non valido.', 'bob cannot invite an owner');

-- What bob may do: his display fields, and invitations within his rights.
select tests.allowed('bob', q, 'bob may ' || what)
from (values
  ('rename himself', $$update profiles set full_name = 'Roberto', description = 'Dev', locale = 'it', avatar = 'fox' where id = auth.uid()$$),
  ('invite a member with the defaults', $$select create_account_invite('new@test.local', 'member', null)$$),
  ('invite a member who may invite', $$select create_account_invite('other2@test.local', 'member', '["account.invite"]')$$)
) as t(what, q);
select is((select full_name || '/' || status from profiles where id = tests.uid('bob')), 'Roberto/approved',
          'bob''s display fields changed and nothing else');
select is((select role || ' ' || permissions::text from account_members where user_id = tests.uid('bob')),
          'member ["task.write", "chat.write", "account.invite"]', 'bob''s membership is unchanged');
select is((select status from profiles where id = tests.uid('dave')), 'pending', 'dave is still pending');

-- Even a table-wide update grant would not let a user approve themselves.
grant update on profiles to authenticated;
select tests.refused('dave', $$update profiles set status = 'approved' where id = auth.uid()$$, '42501',
  'Puoi modificare solo nome, descrizione, lingua e avatar del tuo profilo.',
  'with the whole row granted, dave still cannot approve himself');
select tests.refused('bob', $$update profiles set current_account_id = tests.account('Beta') where id = auth.uid()$$, '42501',
  'Puoi modificare solo nome, descrizione, lingua e avatar del tuo profilo.',
  'with the whole row granted, bob still cannot pick a foreign account');
revoke update on profiles from authenticated;
grant update (full_name, description, locale, avatar) on profiles to authenticated;

-- The private helpers that write are not callable by API roles.
select ok(not has_function_privilege(role, fn, 'execute'), role || ' cannot call ' || fn)
from unnest(array['anon', 'authenticated']) as role
cross join unnest(array['private.create_profile_for(uuid)', 'private.require_owner_acting_on(uuid)',
                        'private.normalize_permissions(jsonb)']) as fn;

-- The metadata a user writes at sign-up never approves them.
update private.settings set value = 'false' where key = 'profiles.auto_approve';
insert into auth.users (email, raw_user_meta_data)
values ('sneaky@test.local', '{"status": "approved", "full_name": "Sneaky"}');
select is((select status from profiles where email = 'sneaky@test.local'), 'pending',
          'with manual approval a sign-up waits, whatever its metadata says');
insert into auth.users (email) values ('new@test.local');
select is((select status from profiles where email = 'new@test.local'), 'approved',
          'with manual approval an invited address is approved at sign-up');

select * from finish();
rollback;
