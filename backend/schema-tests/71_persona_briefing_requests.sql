-- Asking for a project's briefing queues one job per user and project:
-- a second ask finds the open one, a fresh briefing needs no new job, an
-- old or failed one gets a new job. Only a reader of the project asks.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol');
select tests.new_account('Alfa', 'alice', 'bob');
select tests.new_account('Beta', 'carol');
select tests.act_as('alice');
create temporary table ids as select create_project('Casa', null, tests.account('Alfa')) as project;
grant select on ids to authenticated;
select tests.act_as_operator();

create function pg_temp.ask(p_user text) returns jsonb language sql as $$
  select tests.read_as(p_user, format('select office_brain_request_briefing(%L, %L, %L)',
    tests.account('Alfa'), (select project from ids), 'Europe/Rome'))::jsonb $$;
create function pg_temp.briefings() returns bigint language sql stable as $$
  select count(*) from office_brain_jobs where kind = 'briefing' and project_id = (select project from ids) $$;

create temporary table first as select pg_temp.ask('alice') as reply;
select is((select reply ->> 'queued' from first), 'true', 'the first ask queues a briefing job');
select is((select payload - 'since' from office_brain_jobs where id = (select (reply ->> 'jobId')::uuid from first)),
  jsonb_build_object('kind', 'briefing', 'projectId', (select project from ids), 'timezone', 'Europe/Rome'),
  'the job names its project and the asker''s time zone');
select is(pg_temp.ask('alice'), jsonb_build_object('jobId', (select reply ->> 'jobId' from first), 'queued', false),
  'a second ask finds the open job');

update office_brain_jobs set status = 'completed', captured_at = now() - interval '1 hour' where kind = 'briefing';
select is(pg_temp.ask('alice') ->> 'queued', 'false', 'a briefing of the last six hours needs no new job');
select is(pg_temp.briefings(), 1::bigint, 'still one job');

update office_brain_jobs set captured_at = now() - interval '7 hours' where kind = 'briefing';
select is(pg_temp.ask('alice') ->> 'queued', 'true', 'an older briefing gets a new job');
update office_brain_jobs set status = 'failed' where kind = 'briefing' and status = 'pending';
select is(pg_temp.ask('alice') ->> 'queued', 'true', 'after a failed job a new one is queued');
select is(pg_temp.briefings(), 3::bigint, 'one job per queued ask');

select tests.refused('bob', format('select office_brain_request_briefing(%L, %L)', tests.account('Alfa'),
  (select project from ids)), '42501', 'Non hai accesso al progetto.', 'a member outside the project is refused');
select tests.refused('carol', format('select office_brain_request_briefing(%L, %L)', tests.account('Alfa'),
  (select project from ids)), '42501', 'Non fai parte di questo account.', 'an outsider is refused');
select tests.refused('carol', format('select office_brain_request_briefing(%L, %L)', tests.account('Beta'),
  (select project from ids)), 'PJ001', 'Progetto non trovato.', 'another account''s project is refused');
select is((select count(*) from office_brain_jobs where user_id = tests.uid('bob') or user_id = tests.uid('carol')),
  0::bigint, 'refused asks queue nothing');

select * from finish();
rollback;
