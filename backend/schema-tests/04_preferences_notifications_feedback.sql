-- Work schedules and who is unavailable, marking notifications read, and
-- the feedback rules.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('cleo'),
       tests.new_user('rita'), tests.new_user('carl');
select tests.new_account('Alfa', 'alice', 'bob', 'cleo', 'rita');
select tests.new_account('Beta', 'carl', 'bob');
update profiles set current_account_id = tests.account('Alfa') where id = tests.uid('bob');

-- Work schedules: the refusals the profile page shows.
select tests.refused('bob', q, '23514', msg, 'work schedule refused: ' || what)
from (values
  ('start equals end', $$insert into user_work_schedules (user_id, start_time, end_time, timezone) values (auth.uid(), '10:00', '10:00', 'UTC')$$, 'Inizio e fine devono essere diversi.'),
  ('unknown time zone', $$insert into user_work_schedules (user_id, timezone) values (auth.uid(), 'Mars/Olympus')$$, 'Fuso orario non valido.'),
  ('empty time zone', $$insert into user_work_schedules (user_id, timezone) values (auth.uid(), '')$$, 'Fuso orario non valido.'),
  ('no weekday', $$insert into user_work_schedules (user_id, timezone, weekdays) values (auth.uid(), 'UTC', '{}')$$, 'Scegli da 1 a 7 giorni diversi della settimana.'),
  ('weekday 8', $$insert into user_work_schedules (user_id, timezone, weekdays) values (auth.uid(), 'UTC', '{1,8}')$$, 'Scegli da 1 a 7 giorni diversi della settimana.'),
  ('repeated weekday', $$insert into user_work_schedules (user_id, timezone, weekdays) values (auth.uid(), 'UTC', '{2,2}')$$, 'Scegli da 1 a 7 giorni diversi della settimana.')
) as t(what, q, msg);

select tests.allowed('bob', $$insert into user_work_schedules (user_id, enabled, start_time, end_time, timezone, weekdays)
  values (auth.uid(), true, '09:00', '18:00', 'Europe/Rome', '{5,1,3}')
  on conflict (user_id) do update set weekdays = excluded.weekdays$$, 'a valid schedule is saved by upsert');
select is(tests.read_as('bob', $$select weekdays::text || ' ' || start_time::text from user_work_schedules$$),
          '{1,3,5} 09:00', 'weekdays are stored sorted, times as HH:MM');

-- Working time, a window that runs past midnight included.
select is(private.schedule_is_working(s::time, e::time, tz, days::smallint[], at::timestamptz), expected, what)
from (values
  ('inside a day window', '09:00', '18:00', 'UTC', '{1,2,3,4,5}', '2026-12-14 10:00+00', true),
  ('at the end of the window', '09:00', '18:00', 'UTC', '{1}', '2026-12-14 18:00+00', false),
  ('on a day off', '09:00', '18:00', 'UTC', '{1,2,3,4,5}', '2026-12-13 10:00+00', false),
  ('in the user''s time zone', '09:00', '18:00', 'Europe/Rome', '{1}', '2026-12-14 08:30+00', true),
  ('before the start in the time zone', '09:00', '18:00', 'America/New_York', '{1}', '2026-12-14 10:00+00', false),
  ('overnight, evening of a working day', '22:00', '06:00', 'UTC', '{1}', '2026-12-14 23:00+00', true),
  ('overnight, morning after a working day', '22:00', '06:00', 'UTC', '{1}', '2026-12-15 05:00+00', true),
  ('overnight, morning after a day off', '22:00', '06:00', 'UTC', '{1}', '2026-12-14 05:00+00', false),
  ('overnight, Sunday night into Monday', '22:00', '06:00', 'UTC', '{7}', '2026-12-14 01:00+00', true)
) as t(what, s, e, tz, days, at, expected);

-- Unavailable now: an enabled schedule whose days exclude today. A disabled
-- schedule or none at all leaves the member available.
delete from user_work_schedules;
insert into user_work_schedules (user_id, enabled, timezone, weekdays)
select tests.uid('bob'), true, 'UTC',
       array(select d from generate_series(1, 7) as d
             where d <> extract(isodow from now() at time zone 'UTC'))::smallint[];
insert into user_work_schedules (user_id, enabled, timezone, weekdays)
select tests.uid('cleo'), false, 'UTC',
       array[extract(isodow from now() at time zone 'UTC' + interval '1 day')]::smallint[];
select is(tests.read_as('alice', $$select account_unavailable_user_ids(tests.account('Alfa'))::text$$),
          array[tests.uid('bob')]::text, 'only the member whose schedule says off is unavailable');
select is(tests.read_as('carl', $$select account_unavailable_user_ids(tests.account('Beta'))::text$$),
          array[tests.uid('bob')]::text, 'the same member is unavailable in every account');

-- Office style and project order are the user's own rows.
select tests.allowed('bob', q, what)
from (values
  ('office style upsert', $$insert into user_office_preferences (user_id, style) values (auth.uid(), 'grid') on conflict (user_id) do update set style = excluded.style$$),
  ('project order upsert', $$insert into user_project_sort (user_id, project_id, sort_order) values (auth.uid(), '00000000-0000-0000-0000-000000000001', 2) on conflict (user_id, project_id) do update set sort_order = excluded.sort_order$$),
  ('notification preference of a new type', $$insert into notification_preferences (account_id, user_id, type, channel, enabled) values (tests.account('Alfa'), auth.uid(), 'office_invite', 'in_app', false)$$)
) as t(what, q);

-- A member's notification settings exist from the start, so switching one
-- off is an update that sticks.
select is(tests.read_as('bob', $$select count(*) from notification_preferences where account_id = tests.account('Beta')$$),
          '13', 'a new member has a row per offered type and channel');
select is(tests.read_as('bob', $$with changed as (
    update notification_preferences set enabled = false
    where account_id = tests.account('Alfa') and user_id = auth.uid() and type = 'agent' and channel = 'in_app'
    returning 1)
  select count(*) from changed$$), '1', 'switching the persona''s alerts off updates its row');
select tests.refused('bob', $$insert into user_office_preferences (user_id, style) values (tests.uid('alice'), 'grid')$$,
  '42501', 'new row violates row-level security policy for table "user_office_preferences"', 'no office style for someone else');
select tests.refused('bob', $$update user_office_preferences set style = 'plain' where user_id = auth.uid()$$,
  '23514', 'new row for relation "user_office_preferences" violates check constraint "user_office_preferences_style_check"', 'only known office styles');

-- Mark all read: only the caller's unread, undismissed notifications of the account.
insert into notifications (account_id, recipient_user_id, type, read_at, dismissed_at) values
  (tests.account('Alfa'), tests.uid('bob'), 'mention', null, null),
  (tests.account('Alfa'), tests.uid('bob'), 'comment', null, null),
  (tests.account('Alfa'), tests.uid('bob'), 'comment', '2026-01-01', null),
  (tests.account('Alfa'), tests.uid('bob'), 'chat', null, '2026-01-01'),
  (tests.account('Beta'), tests.uid('bob'), 'mention', null, null),
  (tests.account('Alfa'), tests.uid('alice'), 'mention', null, null);
select is(tests.read_as('bob', $$with marked as (
    update notifications set read_at = now()
    where account_id = tests.account('Alfa') and recipient_user_id = auth.uid()
      and read_at is null and dismissed_at is null
    returning 1)
  select count(*) from marked$$), '2', 'mark all read touches the two unread, undismissed ones');
select is((select count(*) from notifications where read_at is null), 3::bigint,
          'the dismissed one, the other account''s and alice''s stay unread');
select is((select read_at from notifications where read_at < '2026-06-01'), '2026-01-01'::timestamptz,
          'an already read notification keeps its time');
select tests.refused('bob', $$update notifications set title = 'x' where recipient_user_id = auth.uid()$$,
  '42501', 'permission denied for table notifications', 'only read_at and dismissed_at are writable');
select tests.refused('bob', $$insert into notifications (account_id, recipient_user_id, type) values (tests.account('Alfa'), tests.uid('alice'), 'mention')$$,
  '42501', 'permission denied for table notifications', 'members do not write notifications for others');

-- Feedback: own reports for everyone, all reports for reviewers, deletion
-- and conversion for reviewers who manage.
insert into private.feedback_reviewers (user_id, can_manage) values (tests.uid('rita'), true), (tests.uid('cleo'), false);
select tests.allowed('bob', $$insert into user_feedback (account_id, kind, title, description) values (tests.account('Alfa'), 'bug', 'Crash', 'Passi')$$,
  'a member sends feedback');
select tests.allowed('carl', $$insert into user_feedback (account_id, title, description) values (tests.account('Beta'), 'Idea', 'Testo')$$,
  'another account''s member sends feedback');
select is((select user_id from user_feedback where title = 'Crash'), tests.uid('bob'), 'the sender is the caller');
select tests.refused('bob', $$insert into user_feedback (account_id, title, description) values (tests.account('Alfa'), '  ', 'x')$$,
  '23514', 'new row for relation "user_feedback" violates check constraint "user_feedback_title_check"', 'a blank title is refused');

select is(tests.read_as(who, q), expected, what)
from (values
  ('bob sees his own reports', 'bob', $$select string_agg(title, ',') from user_feedback$$, 'Crash'),
  ('alice sees none of bob''s', 'alice', $$select count(*) from user_feedback$$, '0'),
  ('a reviewer sees every account''s', 'cleo', $$select count(*) from user_feedback$$, '2'),
  ('can_view_all_feedback for a reviewer', 'cleo', $$select can_view_all_feedback()$$, 'true'),
  ('can_manage_feedback for a reviewer who only views', 'cleo', $$select can_manage_feedback()$$, 'false'),
  ('can_view_all_feedback for a member', 'bob', $$select can_view_all_feedback()$$, 'false'),
  ('can_manage_feedback for a managing reviewer', 'rita', $$select can_manage_feedback()$$, 'true')
) as t(what, who, q, expected);

select is(tests.read_as(who, $$with gone as (delete from user_feedback returning 1) select count(*) from gone$$), expected, what)
from (values
  ('bob deletes nothing', 'bob', '0'),
  ('a viewing reviewer deletes nothing', 'cleo', '0'),
  ('a managing reviewer deletes only in her own account', 'rita', '1')
) as t(what, who, expected);
select is((select string_agg(title, ',') from user_feedback), 'Idea', 'Beta''s report is kept');

insert into projects (account_id, name) values (tests.account('Alfa'), 'Segnalazioni');
insert into tasks (account_id, project_id, task_number, name)
select account_id, id, 1, 'Già convertita' from projects where name = 'Segnalazioni';
insert into user_feedback (account_id, user_id, title, description, task_id)
values (tests.account('Alfa'), tests.uid('bob'), 'Fatto', 'x', (select id from tasks where name = 'Già convertita'));
select tests.refused(who, q, code, msg, 'convert_feedback_to_task: ' || what)
from (values
  ('by a member', 'bob', $$select convert_feedback_to_task((select id from user_feedback limit 1), gen_random_uuid())$$, '42501', 'Non hai il permesso di gestire le segnalazioni.'),
  ('of unknown feedback', 'rita', $$select convert_feedback_to_task(gen_random_uuid(), gen_random_uuid())$$, 'P0001', 'Segnalazione non trovata.'),
  ('of converted feedback', 'rita', $$select convert_feedback_to_task((select id from user_feedback where title = 'Fatto'), gen_random_uuid())$$, 'P0001', 'Questa segnalazione è già stata convertita in attività.'),
  ('into a project of another account', 'rita', $$select convert_feedback_to_task((select id from user_feedback where title = 'Idea'), (select id from projects where name = 'Segnalazioni'))$$, 'PJ001', 'Progetto non trovato.')
) as t(what, who, q, code, msg);

-- Converted into a project of its account, the feedback becomes a task there.
insert into account_members (account_id, user_id, role)
select tests.account('Beta'), tests.uid('rita'), 'manager'
where not exists (select 1 from account_members where account_id = tests.account('Beta') and user_id = tests.uid('rita'));
insert into projects (account_id, name) values (tests.account('Beta'), 'Assistenza');
select tests.allowed('rita', $$select convert_feedback_to_task((select id from user_feedback where title = 'Idea'), (select id from projects where name = 'Assistenza'))$$,
  'a managing reviewer converts feedback of her account');
select is((select t.name || ' / ' || p.name from user_feedback f join tasks t on t.id = f.task_id join projects p on p.id = t.project_id where f.title = 'Idea'),
          'Idea / Assistenza', 'the feedback names its new task');

select * from finish();
rollback;
