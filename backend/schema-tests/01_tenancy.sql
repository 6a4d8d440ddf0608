-- A member of one account reads and writes nothing of another; a user who is
-- not approved, and an anonymous caller, read nothing at all.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol'),
       tests.new_user('dave', 'pending');
select tests.new_account('Alfa', 'alice', 'bob', 'dave');
select tests.new_account('Beta', 'carol');

insert into public.account_invites (account_id, email) values (tests.account('Beta'), 'zed@test.local');
insert into public.notifications (account_id, recipient_user_id, type)
values (tests.account('Beta'), tests.uid('carol'), 'mention'),
       (tests.account('Alfa'), tests.uid('alice'), 'mention');
insert into public.user_feedback (account_id, user_id, title, description)
values (tests.account('Beta'), tests.uid('carol'), 'Idea', 'Testo');
insert into public.notification_preferences (account_id, user_id, type, channel, enabled)
values (tests.account('Beta'), tests.uid('carol'), 'office_invite', 'in_app', false);
insert into public.user_work_schedules (user_id, enabled) values (tests.uid('carol'), true);
insert into public.user_office_preferences (user_id, style) values (tests.uid('carol'), 'grid');
insert into public.user_project_sort (user_id, project_id, sort_order)
values (tests.uid('carol'), gen_random_uuid(), 1);

-- What alice sees of account Beta: nothing.
select is(tests.read_as('alice', q), '0', 'alice reads nothing of Beta: ' || what)
from (values
  ('accounts', $$select count(*) from accounts where id = tests.account('Beta')$$),
  ('members', $$select count(*) from account_members where account_id = tests.account('Beta')$$),
  ('invites', $$select count(*) from account_invites where account_id = tests.account('Beta')$$),
  ('profiles', $$select count(*) from profiles where id = tests.uid('carol')$$),
  ('notifications', $$select count(*) from notifications where account_id = tests.account('Beta')$$),
  ('feedback', $$select count(*) from user_feedback where account_id = tests.account('Beta')$$),
  ('notification preferences', $$select count(*) from notification_preferences where user_id = tests.uid('carol')$$),
  ('work schedules', $$select count(*) from user_work_schedules where user_id = tests.uid('carol')$$),
  ('office preferences', $$select count(*) from user_office_preferences where user_id = tests.uid('carol')$$),
  ('project order', $$select count(*) from user_project_sort where user_id = tests.uid('carol')$$),
  ('listed accounts', $$select count(*) from list_my_accounts() where id = tests.account('Beta')$$),
  ('my accounts view', $$select count(*) from my_accounts where id = tests.account('Beta')$$)
) as t(what, q);

-- What alice sees of her own account.
select is(tests.read_as('alice', q), expected, 'alice reads her own account: ' || what)
from (values
  ('accounts', $$select count(*) from accounts$$, '1'),
  ('members', $$select count(*) from account_members$$, '3'),
  ('profiles of co-members', $$select count(*) from profiles$$, '3'),
  ('own notification', $$select count(*) from notifications$$, '1'),
  ('listed accounts', $$select string_agg(name || ':' || role, ',') from list_my_accounts()$$, 'Alfa:owner')
) as t(what, q, expected);

-- Writes into Beta are refused or touch nothing.
select tests.refused('alice', q, code, msg, 'alice cannot write Beta: ' || what)
from (values
  ('join as owner', $$insert into account_members (account_id, user_id, role) values (tests.account('Beta'), auth.uid(), 'owner')$$,
   '42501', 'permission denied for table account_members'),
  ('rename', $$update accounts set name = 'Presa' where id = tests.account('Beta')$$,
   '42501', 'permission denied for table accounts'),
  ('notification preference', $$insert into notification_preferences (account_id, user_id, type, channel) values (tests.account('Beta'), auth.uid(), 'agent', 'in_app')$$,
   '42501', 'new row violates row-level security policy for table "notification_preferences"'),
  ('feedback', $$insert into user_feedback (account_id, title, description) values (tests.account('Beta'), 'x', 'y')$$,
   '42501', 'new row violates row-level security policy for table "user_feedback"'),
  ('feedback as someone else', $$insert into user_feedback (account_id, user_id, title, description) values (tests.account('Alfa'), tests.uid('bob'), 'x', 'y')$$,
   '42501', 'permission denied for table user_feedback'),
  ('switch', $$select switch_account(tests.account('Beta'))$$, '42501', 'Non fai parte di questo account.'),
  ('leaderboard', $$select set_account_games_leaderboard(tests.account('Beta'), true)$$, '42501', 'Non fai parte di questo account.'),
  ('unavailable ids', $$select account_unavailable_user_ids(tests.account('Beta'))$$, '42501', 'Non fai parte di questo account.')
) as t(what, q, code, msg);

select tests.allowed('alice', q, 'alice''s write on Beta runs but matches nothing: ' || what)
from (values
  ('notification', $$update notifications set read_at = now() where account_id = tests.account('Beta')$$),
  ('profile', $$update profiles set full_name = 'Preso' where id = tests.uid('carol')$$),
  ('feedback', $$delete from user_feedback where account_id = tests.account('Beta')$$),
  ('schedule', $$delete from user_work_schedules where user_id = tests.uid('carol')$$)
) as t(what, q);
select is((select count(*) from notifications where account_id = tests.account('Beta') and read_at is null),
          1::bigint, 'carol''s notification is still unread');
select is((select full_name from profiles where id = tests.uid('carol')), 'Carol', 'carol''s name is unchanged');
select is((select count(*) from user_feedback), 1::bigint, 'carol''s feedback is still there');
select is((select count(*) from user_work_schedules), 1::bigint, 'carol''s schedule is still there');

-- A member who is not approved reads nothing but their own profile.
select is(tests.read_as('dave', q), expected, 'pending dave: ' || what)
from (values
  ('accounts', $$select count(*) from accounts$$, '0'),
  ('members', $$select count(*) from account_members$$, '0'),
  ('profiles', $$select string_agg(status, ',') from profiles$$, 'pending'),
  ('listed accounts', $$select count(*) from list_my_accounts()$$, '0'),
  ('my accounts view', $$select count(*) from my_accounts$$, '0')
) as t(what, q, expected);
select tests.refused('dave', q, '42501', 'Il tuo account non è attivo.', 'pending dave cannot ' || what)
from (values
  ('create an account', $$select create_account('Nuovo')$$),
  ('switch account', $$select switch_account(tests.account('Alfa'))$$)
) as t(what, q);
select tests.refused('dave', $$insert into user_work_schedules (user_id) values (auth.uid())$$,
  '42501', 'new row violates row-level security policy for table "user_work_schedules"',
  'pending dave cannot save a schedule');

-- Anonymous callers have no rights on these tables or procedures.
select set_config('role', 'anon', true);
select throws_ok($$select count(*) from profiles$$, '42501', 'permission denied for table profiles', 'anon cannot read profiles');
select throws_ok($$select list_my_accounts()$$, '42501', 'permission denied for function list_my_accounts', 'anon cannot call procedures');
select tests.act_as_operator();

select * from finish();
rollback;
