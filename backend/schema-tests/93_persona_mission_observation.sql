-- The persona's observation of a mission: the owner's tick queues one job
-- per due mission, run under a lease like every office job; its answer is the
-- mission's summary, and a message of the project's conversation when it
-- proposes actions. The memories an answer keeps come back in the snapshot
-- and the knowledge of later jobs and in the owner's memory graph, only about
-- sources the owner can read.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bruno'), tests.new_user('mallory');
select tests.new_account('Alfa', 'alice', 'bruno');
select tests.new_account('Beta', 'mallory');
select tests.act_as('alice');
create temporary table ids as select create_project('Casa', null, tests.account('Alfa')) as project;
select tests.act_as('mallory');
alter table ids add column outside uuid;
update ids set outside = create_project('Altrove', null, tests.account('Beta'));
select tests.act_as_operator();
alter table ids add column mission uuid, add column task uuid, add column secret uuid, add column job uuid,
  add column lease uuid;
insert into tasks (account_id, project_id, user_id, task_number, name)
  select tests.account('Alfa'), project, tests.uid('alice'), 1, 'Tetto' from ids;
insert into tasks (account_id, project_id, user_id, task_number, name)
  select tests.account('Beta'), outside, tests.uid('mallory'), 1, 'Segreto' from ids;
update ids set task = (select id from tasks where name = 'Tetto'), secret = (select id from tasks where name = 'Segreto');
insert into office_brain_missions (account_id, user_id, project_id, goal)
  values (tests.account('Alfa'), tests.uid('alice'), (select project from ids), 'Finire il tetto');
update ids set mission = (select id from office_brain_missions where goal = 'Finire il tetto');
grant select on ids to authenticated;

create function pg_temp.tick(p_user text, p_account text default 'Alfa') returns jsonb language sql as $$
  select tests.read_as(p_user, format('select office_ai_tick(%L)',
    jsonb_build_object('accountId', tests.account(p_account))))::jsonb $$;
create function pg_temp.observations() returns bigint language sql stable as $$
  select count(*) from office_brain_jobs where kind = 'mission' $$;
create function pg_temp.complete(p_answer jsonb) returns jsonb language sql as $$
  select tests.read_as('alice', format('select office_ai_complete(%L)', jsonb_build_object(
    'accountId', tests.account('Alfa'), 'jobId', (select job from ids), 'leaseToken', (select lease from ids),
    'answer', p_answer::text, 'sourceHashes', '{}'::jsonb)))::jsonb $$;
create function pg_temp.take(p_reply jsonb) returns void language sql as $$
  update ids set job = (p_reply #>> '{jobs,0,id}')::uuid, lease = (p_reply #>> '{jobs,0,lease_token}')::uuid $$;

-- Queueing ------------------------------------------------------------------------------

create temporary table first as select pg_temp.tick('alice') as reply;
select is((select jsonb_array_length(reply -> 'jobs') from first), 1, 'the owner''s tick hands out one observation');
select is((select reply #>> '{jobs,0,kind}' from first), 'mission', 'of kind mission');
select is((select (reply #> '{jobs,0,payload}') - 'since' - 'previousSummary' from first),
  jsonb_build_object('kind', 'mission', 'missionId', (select mission from ids), 'goal', 'Finire il tetto',
                     'projectId', (select project from ids)),
  'the job names the mission, its goal and its project');
select is((select (reply #>> '{jobs,0,project_id}')::uuid from first), (select project from ids),
  'and reads the knowledge of the mission''s project');
select pg_temp.take((select reply from first));

select is(jsonb_array_length(pg_temp.tick('alice') -> 'jobs'), 0, 'a tick while it runs queues no second one');
select is(jsonb_array_length(pg_temp.tick('bruno') -> 'jobs'), 0, 'a colleague''s tick queues nothing of it');
select is(jsonb_array_length(pg_temp.tick('mallory', 'Beta') -> 'jobs'), 0, 'nor does an outsider''s');
select is(pg_temp.observations(), 1::bigint, 'one observation job');

select tests.refused('alice', $$insert into office_brain_jobs (account_id, user_id, kind, status, payload)
  values ((select account_id from office_brain_missions limit 1), auth.uid(), 'mission', 'pending',
          jsonb_build_object('missionId', (select mission from ids)))$$,
  '42501', null, 'nobody queues an observation by hand');

-- Context -------------------------------------------------------------------------------

select is((tests.read_as('alice', format('select office_ai_context(%L)', jsonb_build_object(
    'accountId', tests.account('Alfa'), 'jobId', (select job from ids), 'leaseToken', (select lease from ids),
    'projectId', (select project from ids))))::jsonb #>> '{knowledge,tasks,0,name}'), 'Tetto',
  'the observation reads the project''s tasks');

-- Completion ----------------------------------------------------------------------------

select is(pg_temp.complete(jsonb_build_object('answer', 'Il tetto è a metà.', 'sourceIds', jsonb_build_array('task:' || (select task from ids)),
    'memories', jsonb_build_array(
      jsonb_build_object('sourceId', 'task:' || (select task from ids), 'content', 'Il tetto si fa in coppi.'),
      jsonb_build_object('sourceId', 'task:' || (select secret from ids), 'content', 'Da non ricordare.')),
    'actions', '[]'::jsonb)) ->> 'messageId', null, 'an observation without proposals writes no message');
select is((select summary from office_brain_missions where id = (select mission from ids)), 'Il tetto è a metà.',
  'its answer is the mission''s summary');
select is((select summary_citations -> 0 ->> 'title' from office_brain_missions where id = (select mission from ids)), 'Tetto',
  'with the sources it cites');
select isnt((select last_checked_at from office_brain_missions where id = (select mission from ids)), null,
  'and the time of the look');
select is((select status from office_brain_jobs where id = (select job from ids)), 'completed', 'the job is completed');
select is((select count(*) from office_brain_messages), 0::bigint, 'and the conversation is untouched');

select is(jsonb_array_length(pg_temp.tick('alice') -> 'jobs'), 0, 'an unchanged project is not looked at again');
update office_brain_jobs set created_at = now() - interval '11 minutes' where kind = 'mission';
select is(jsonb_array_length(pg_temp.tick('alice') -> 'jobs'), 0, 'not even after the recheck interval');
-- (one transaction has one now(): the look is moved a second before the change)
update tasks set name = 'Tetto nuovo' where id = (select task from ids);
update office_brain_missions set last_checked_at = now() - interval '1 second';
create temporary table second as select pg_temp.tick('alice') as reply;
select is((select jsonb_array_length(reply -> 'jobs') from second), 1, 'a changed project is looked at again');
select is((select reply #>> '{jobs,0,payload,previousSummary}' from second), 'Il tetto è a metà.',
  'with the summary of the last look');
select pg_temp.take((select reply from second));

select ok(pg_temp.complete(jsonb_build_object('answer', 'Serve un lattoniere.', 'sourceIds', '[]'::jsonb,
    'memories', jsonb_build_array(
      jsonb_build_object('sourceId', 'task:' || (select task from ids), 'content', 'Il tetto si fa in coppi.')),
    'actions', jsonb_build_array(jsonb_build_object('type', 'create_task', 'key', 'a', 'projectId', (select project from ids),
      'title', 'Chiamare il lattoniere')))) ->> 'messageId' is not null,
  'an observation with proposals writes a message');
select is((select row(role, project_id, content, actions -> 0 ->> 'title')::text from office_brain_messages),
  row('assistant', (select project from ids), 'Serve un lattoniere.', 'Chiamare il lattoniere')::text,
  'into the project''s conversation, with its proposals');
select is((select summary from office_brain_missions where id = (select mission from ids)), 'Serve un lattoniere.',
  'and the summary follows the latest look');

-- Missions no longer followed --------------------------------------------------------------

update tasks set name = 'Tetto finito' where id = (select task from ids);
update office_brain_jobs set created_at = now() - interval '11 minutes' where kind = 'mission';
update office_brain_missions set last_checked_at = now() - interval '1 second';
insert into office_brain_jobs (account_id, user_id, project_id, kind, payload)
  values (tests.account('Alfa'), tests.uid('alice'), (select project from ids), 'mission',
          jsonb_build_object('missionId', (select mission from ids)));
update office_brain_missions set status = 'paused';
select is(jsonb_array_length(pg_temp.tick('alice') -> 'jobs'), 0, 'a paused mission is not looked at');
select is((select count(*) from office_brain_jobs where kind = 'mission' and status = 'cancelled'), 1::bigint,
  'and its pending look is cancelled');

-- Memories ------------------------------------------------------------------------------

select is((select count(*) from office_brain_memories), 1::bigint,
  'a fact kept twice is one memory, and one about a source outside the owner''s reach is not kept');
create temporary table seen as select tests.read_as('alice', format('select office_brain_snapshot(%L)', tests.account('Alfa')))::jsonb as snapshot;
select is((select snapshot #>> '{memories,0,content}' from seen), 'Il tetto si fa in coppi.', 'the snapshot carries the memory');
select is((select snapshot #>> '{memories,0,projectId}' from seen), (select project::text from ids), 'with its project');
select is((select snapshot -> 'sources' from seen), jsonb_build_array(jsonb_build_object('id', 'task:' || (select task from ids),
    'kind', 'task', 'title', 'Tetto finito', 'href', '/projects/' || (select project from ids) || '?task=' || (select task from ids))),
  'and the source it is about, as it stands now');
select is(tests.read_as('bruno', format('select office_brain_snapshot(%L)', tests.account('Alfa')))::jsonb -> 'memories', '[]'::jsonb,
  'a colleague''s snapshot has none of them');
select is(tests.read_as('bruno', 'select count(*) from office_brain_memories'), '0', 'nor reads them');
select is(tests.read_as('mallory', 'select count(*) from office_brain_memories'), '0', 'nor does an outsider');
create function pg_temp.graph_of(p_who text, p_part text, p_kind text) returns text language sql as $$
  select tests.read_as(p_who, format($q$select count(*)::text from jsonb_array_elements(office_memory_global_read(%L) -> %L) x
                                       where x ->> 2 = %L$q$, tests.account('Alfa'), p_part, p_kind)) $$;
select is(pg_temp.graph_of('alice', 'nodes', 'memory'), '1', 'the memory is a node of its owner''s memory graph');
select is(pg_temp.graph_of('alice', 'edges', 'remembered_from'), '1', 'remembered from its source');
select is(pg_temp.graph_of('bruno', 'nodes', 'memory'), '0', 'and not in a colleague''s');

select tests.refused('alice', $$insert into office_brain_memories (account_id, user_id, source_id, content)
  values ((select account_id from office_brain_missions limit 1), auth.uid(), 'task:' || (select task from ids), 'Falso')$$,
  '42501', null, 'memories are the persona''s to write');

update office_brain_missions set status = 'active';
create temporary table third as select pg_temp.tick('alice') as reply;
select pg_temp.take((select reply from third));
select is(jsonb_array_length(tests.read_as('alice', format('select office_ai_context(%L)', jsonb_build_object(
    'accountId', tests.account('Alfa'), 'jobId', (select job from ids), 'leaseToken', (select lease from ids))))::jsonb
    #> '{knowledge,memories}'), 1, 'a later job''s knowledge holds one memory');
select is((tests.read_as('alice', format('select office_ai_context(%L)', jsonb_build_object(
    'accountId', tests.account('Alfa'), 'jobId', (select job from ids), 'leaseToken', (select lease from ids))))::jsonb
    #>> '{knowledge,memories,0,sourceId}'), 'task:' || (select task from ids), 'about the task it was kept for');

select tests.refused('alice', format('select office_ai_complete(%L)', jsonb_build_object(
    'accountId', tests.account('Alfa'), 'jobId', (select job from ids), 'leaseToken', (select lease from ids),
    'answer', jsonb_build_object('answer', 'Ok', 'memories', jsonb_build_array(jsonb_build_object('sourceId', 'task:x', 'content', '')))::text)),
  'AG035', 'La risposta di Tobbin non rispetta il formato richiesto.', 'an empty memory is refused');

select * from finish();
rollback;
