-- The memory graph shows each member what it may see, in stable slot order,
-- and a follow-up page of an older revision starts the read over.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('carol'), tests.new_user('dan');
select tests.new_account('Alfa', 'alice', 'carol');
select tests.new_account('Beta', 'dan');
select tests.act_as('alice');
select create_project('Segreto', 'memoria', tests.account('Alfa'));
select create_task_atomic(tests.account('Alfa'), (select id from projects where name = 'Segreto'), null,
                          jsonb_build_object('name', 'Scrivere la guida', 'description', repeat('x', 12005)));
select tests.act_as_operator();
insert into task_comments (account_id, project_id, task_id, author_user_id, content)
select account_id, project_id, id, tests.uid('alice'), 'Prima   bozza' from tasks where account_id = tests.account('Alfa');

create function pg_temp.read(p_who text, p_args text) returns jsonb language plpgsql as $$
declare answer jsonb;
begin
  perform tests.act_as(p_who);
  execute format('select office_memory_global_read(%L%s)', tests.account('Alfa'), p_args) into answer;
  perform tests.act_as_operator();
  return answer;
end $$;

create temporary table first_page as select pg_temp.read('alice', '') as page;
select is((select array(select n ->> 2 from jsonb_array_elements(page -> 'nodes') n order by n ->> 2) from first_page),
  array['comment', 'person', 'person', 'project', 'task'], 'alice sees the project, its task and comment, and the people');
select ok((select (select bool_and((n ->> 0)::bigint > 0) from jsonb_array_elements(page -> 'nodes') n)
                  and (select array_agg((n ->> 0)::bigint) = array_agg((n ->> 0)::bigint order by (n ->> 0)::bigint)
                       from jsonb_array_elements(page -> 'nodes') n)
           from first_page), 'slots are positive and ascending');
select is((select array(select e ->> 2 from jsonb_array_elements(page -> 'edges') e order by 1) from first_page),
  array['assigned_to', 'authored_by', 'belongs_to', 'member', 'replies_to'], 'the relations between them come along');
select is((select page ->> 'nextNode' from first_page), null, 'one page holds the whole small graph');

select is((select array(select n ->> 2 from jsonb_array_elements(pg_temp.read('carol', '') -> 'nodes') n order by 1)),
  array['person', 'person'], 'a member outside the project sees only the people');
select is(pg_temp.read('alice', ', p_kinds => array[''task''], p_query => ''GUIDA''') -> 'nodes' -> 0 ->> 3,
  'Scrivere la guida', 'kinds and query filter the nodes');
select is(jsonb_array_length(pg_temp.read('alice', format(', p_focus => %L', 'comment:' || (select id from task_comments where account_id = tests.account('Alfa'))))
  -> 'nodes'), 3, 'a focus keeps the node and its neighbours');

select tests.refused('dan', format($$select office_memory_global_read(%L)$$, tests.account('Alfa')), '42501',
  'Non fai parte di questo account.', 'another account reads nothing');
select tests.refused('dan', format($$select office_memory_detail(%L, %L)$$, tests.account('Alfa'),
  'project:' || (select id from projects where account_id = tests.account('Alfa'))), '42501', 'Non fai parte di questo account.', 'nor a node''s detail');
select tests.refused('carol', format($$select office_memory_detail(%L, %L)$$, tests.account('Alfa'),
  'task:' || (select id from tasks where account_id = tests.account('Alfa'))), 'MG002', 'Nodo non trovato.', 'a node outside one''s projects is not found');

-- Follow-up pages pin the first page's revisions.
select is(pg_temp.read('alice', format(', p_revision => %L, p_access => %L, p_phase => ''nodes'', p_after => ''0''',
  (select page ->> 'revision' from first_page), (select page ->> 'accessRevision' from first_page))) -> 'ready',
  'true', 'a follow-up page of the current revision is served');
update projects set description = 'cambiata' where account_id = tests.account('Alfa');
select is(pg_temp.read('alice', format(', p_revision => %L, p_access => %L, p_phase => ''nodes'', p_after => ''0''',
  (select page ->> 'revision' from first_page), (select page ->> 'accessRevision' from first_page))),
  '{"ready": false}', 'after a change the old revision reads as not ready');
select isnt(pg_temp.read('alice', '') ->> 'revision', (select page ->> 'revision' from first_page),
  'the graph revision moved on');
select is((select count(*)::int from office_memory_graph_revisions where account_id = tests.account('Alfa')), 1,
  'the revision row is there to subscribe to');
select is(tests.read_as('dan', 'select count(*)::text from office_memory_graph_revisions where account_id = '
  || quote_literal(tests.account('Alfa'))), '0', 'another account does not read the revision row');

-- Slots stay with their source.
select is((select array_agg(n -> 0 order by n ->> 1) from jsonb_array_elements(pg_temp.read('alice', '') -> 'nodes') n),
  (select array_agg(n -> 0 order by n ->> 1) from jsonb_array_elements((select page -> 'nodes' from first_page)) n),
  'a second read keeps every slot');

-- Detail windows and the activity overlay.
create temporary table detail as select tests.read_as('alice', format($$select office_memory_detail(%L, %L)::text$$,
  tests.account('Alfa'), 'task:' || (select id from tasks where account_id = tests.account('Alfa'))))::jsonb as d;
select is((select (length(d ->> 'content'), (d ->> 'nextOffset')::int) from detail), (12000, 12000),
  'the detail gives 12,000 characters and where the next window starts');
select is(tests.read_as('alice', format($$select office_memory_detail(%L, %L, 12000) ->> 'nextOffset'$$,
  tests.account('Alfa'), 'task:' || (select id from tasks where account_id = tests.account('Alfa')))), null, 'the last window has no next offset');
select is(tests.read_as('carol', format($$select office_memory_activity(%L, %L)::text$$, tests.account('Alfa'),
  array['task:' || (select id from tasks where account_id = tests.account('Alfa')), 'person:' || tests.uid('alice')]))::jsonb -> 'sourceIds',
  jsonb_build_array('person:' || tests.uid('alice')), 'the activity keeps only sources the member sees');

select * from finish();
rollback;
