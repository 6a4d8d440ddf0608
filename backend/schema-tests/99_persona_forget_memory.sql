-- The owner forgets one of the persona's memories: it leaves the snapshot and
-- the memory graph, which moves on; nobody else can forget it.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bruno'), tests.new_user('mallory');
select tests.new_account('Alfa', 'alice', 'bruno');
select tests.new_account('Beta', 'mallory');
select tests.act_as('alice');
create temporary table ids as select create_project('Casa', null, tests.account('Alfa')) as project;
select tests.act_as_operator();
alter table ids add column task uuid, add column kept uuid, add column other uuid;
insert into tasks (account_id, project_id, user_id, task_number, name)
  select tests.account('Alfa'), project, tests.uid('alice'), 1, 'Tetto' from ids;
update ids set task = (select id from tasks where name = 'Tetto');
insert into office_brain_memories (account_id, user_id, project_id, source_id, content)
  select tests.account('Alfa'), tests.uid('alice'), project, 'task:' || task, 'Il tetto si fa in coppi.' from ids;
insert into office_brain_memories (account_id, user_id, project_id, source_id, content)
  select tests.account('Alfa'), tests.uid('alice'), project, 'task:' || task, 'Le tegole arrivano lunedì.' from ids;
update ids set kept = (select id from office_brain_memories where content like 'Il tetto%'),
  other = (select id from office_brain_memories where content like 'Le tegole%');
grant select on ids to authenticated;

create function pg_temp.forget(p_who text) returns text language sql as $$
  select tests.read_as(p_who, format('select office_brain_forget_memory(%L)', (select kept from ids))) $$;
create function pg_temp.graph_of(p_part text, p_kind text) returns text language sql as $$
  select tests.read_as('alice', format($q$select count(*)::text from jsonb_array_elements(office_memory_global_read(%L) -> %L) x
                                         where x ->> 2 = %L$q$, tests.account('Alfa'), p_part, p_kind)) $$;
create function pg_temp.revision() returns bigint language sql stable as $$
  select revision from office_memory_graph_revisions where account_id = tests.account('Alfa') $$;

select is(pg_temp.graph_of('nodes', 'memory'), '2', 'the owner''s graph holds both memories');

-- Refusals -------------------------------------------------------------------------------

select tests.refused('bruno', format('select office_brain_forget_memory(%L)', (select kept from ids)),
  'AG036', 'Ricordo non trovato.', 'a colleague cannot forget the owner''s memory');
select tests.refused('mallory', format('select office_brain_forget_memory(%L)', (select kept from ids)),
  'AG036', 'Ricordo non trovato.', 'nor can an outsider');
select is((select count(*) from office_brain_memories), 2::bigint, 'and both memories are still kept');

-- Forgetting -----------------------------------------------------------------------------

create temporary table before_forgetting as select pg_temp.revision() as revision;
select lives_ok($$select pg_temp.forget('alice')$$, 'the owner forgets a memory');
select is((select array_agg(id) from office_brain_memories), array[(select other from ids)],
  'that memory is gone and the other stays');
select is(tests.read_as('alice', format('select office_brain_snapshot(%L)', tests.account('Alfa')))::jsonb
    #>> '{memories,0,content}', 'Le tegole arrivano lunedì.', 'the snapshot carries only the other one');
select is(pg_temp.graph_of('nodes', 'memory'), '1', 'its node leaves the owner''s memory graph');
select is(pg_temp.graph_of('edges', 'remembered_from'), '1', 'with its edge');
select cmp_ok(pg_temp.revision(), '>', (select revision from before_forgetting),
  'and the graph moves on to a new revision, so open graphs read it again');
select tests.refused('alice', format('select office_brain_forget_memory(%L)', (select kept from ids)),
  'AG036', 'Ricordo non trovato.', 'a memory already forgotten is not found');

-- The owner who left the account can no longer reach what the persona kept there.
select tests.act_as_operator();
delete from account_members where account_id = tests.account('Alfa') and user_id = tests.uid('alice');
select tests.refused('alice', format('select office_brain_forget_memory(%L)', (select other from ids)),
  'AG036', 'Ricordo non trovato.', 'a former member cannot forget a memory of the account');

select * from finish();
rollback;
