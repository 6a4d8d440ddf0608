-- Project reuse (CSV import, templates, duplication) keeps tasks, parents,
-- dependencies, assignees and dates; the assigned-task list pages by its
-- cursor; executions open once.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob');
select tests.new_account('Alfa', 'alice', 'bob');
create function pg_temp.rows_of(p_project text) returns text language sql stable as $$
  select string_agg(format('%s %s>%s %s %s deps=%s who=%s', t.task_number, t.name, coalesce(parent.name, '-'),
                           t.start_date, t.status,
                           (select count(*) from task_dependencies d where d.task_id = t.id),
                           (select string_agg(split_part(u.email, '@', 1), '+') from task_assignees a
                            join auth.users u on u.id = a.user_id where a.task_id = t.id)), '; ' order by t.task_number)
  from tasks t join projects p on p.id = t.project_id left join tasks parent on parent.id = t.parent_task_id
  where p.name = p_project
$$;

select tests.allowed('alice', $$select import_project_csv('Importato', '[
  {"external_id": "phase-1", "parent_external_id": "", "name": "Planning", "description": "", "start_date": "2026-01-05",
   "end_date": "2026-01-16", "status": "in_corso", "progress": 40, "color": "#6366f1", "assignee_emails": ["bob@test.local"],
   "dependency_external_ids": []},
  {"external_id": "task-1", "parent_external_id": "phase-1", "name": "Kickoff", "start_date": "2026-01-05",
   "end_date": "2026-01-07", "status": "completato", "progress": 100, "color": "#10b981",
   "assignee_emails": ["alice@test.local", "BOB@test.local"], "dependency_external_ids": []},
  {"external_id": "task-2", "parent_external_id": "phase-1", "name": "Design", "start_date": "2026-01-08",
   "end_date": "2026-01-16", "status": "da_fare", "progress": 0, "color": "#f59e0b", "assignee_emails": [],
   "dependency_external_ids": ["task-1"]}]', tests.account('Alfa'))$$, 'a CSV import');
select is(pg_temp.rows_of('Importato'),
  '1 Planning>- 2026-01-05 in_corso deps=0 who=bob; 2 Kickoff>Planning 2026-01-05 completato deps=0 who=alice+bob; 3 Design>Planning 2026-01-08 da_fare deps=1 who=',
  'the import creates the rows with their parents, dependencies and assignees');
select is((select count(*) from project_members m join projects p on p.id = m.project_id where p.name = 'Importato'), 2::bigint,
          'assignees join the project');
select is((select count(*) from task_board_states b join projects p on p.id = b.project_id where p.name = 'Importato'), 3::bigint,
          'every imported task is on the board');

select tests.allowed('alice', $$select save_project_template((select id from projects where name = 'Importato'), 'Modello', 'Per i lanci', tests.account('Alfa'))$$,
  'the project saved as a template');
select tests.allowed('alice', $$select create_project_from_template((select id from project_templates), 'Da modello', '2026-03-02', tests.account('Alfa'))$$,
  'a project from the template');
select is(pg_temp.rows_of('Da modello'),
  '1 Planning>- 2026-03-02 in_corso deps=0 who=bob; 2 Kickoff>Planning 2026-03-02 completato deps=0 who=alice+bob; 3 Design>Planning 2026-03-05 da_fare deps=1 who=',
  'the template''s tasks move to the new start date');
select tests.allowed('alice', $$select duplicate_project((select id from projects where name = 'Importato'), 'Copia', tests.account('Alfa'))$$,
  'a duplicate');
select is(pg_temp.rows_of('Copia'), pg_temp.rows_of('Importato'), 'the duplicate has the same tasks');
select tests.refused('alice', $$select create_project_from_template((select id from project_templates), 'Senza data', null, tests.account('Alfa'))$$,
  'PR013', 'Controlla la data di inizio e i dati del modello', 'a template without start date');
select tests.refused('alice', $$select create_project_from_template(gen_random_uuid(), 'Nessuno', '2026-03-02', tests.account('Alfa'))$$,
  'PR004', 'Modello non trovato', 'an unknown template');
select tests.refused('alice', $$select import_project_csv('Troppe', (select jsonb_agg(jsonb_build_object('external_id', n, 'name', 'x')) from generate_series(1, 5001) n), tests.account('Alfa'))$$,
  'PR007', 'I dati da importare superano il limite di 5 MB o 5000 righe', 'an import of 5001 rows');
select tests.refused('alice', $$select import_project_csv('Doppio', '[{"external_id": "a", "name": "A", "start_date": "2026-01-05", "end_date": "2026-01-05", "status": "backlog", "progress": 0, "color": "#000000"},
                                                               {"external_id": "a", "name": "B", "start_date": "2026-01-05", "end_date": "2026-01-05", "status": "backlog", "progress": 0, "color": "#000000"}]', tests.account('Alfa'))$$,
  'PR015', 'Nel CSV lo stesso ID esterno compare in più righe', 'a repeated external id');
select is((select count(*) from projects where name in ('Senza data', 'Nessuno', 'Troppe', 'Doppio')), 0::bigint, 'refused reuse creates no project');

-- The assigned-task list: 250 tasks (with those bob holds already) come in
-- pages of 100, 100 and 50.
select tests.act_as('bob');
select count(*) from (
  select create_task_atomic(tests.account('Alfa'), (select id from projects where name = 'Importato'), null,
    jsonb_build_object('name', 'Lista ' || n, 'start_date', '2026-05-01', 'end_date', (date '2026-05-01' + (n % 7)::integer)::text))
  from generate_series(1, 250 - (select count(*) from task_assignees where user_id = auth.uid())) n) as created;
create temporary table pages (page integer, rows integer, last_end date, last_id uuid);
do $$
declare
  cursor_end date;
  cursor_id uuid;
  page integer := 0;
  got integer;
begin
  loop
    page := page + 1;
    with listed as (select r from list_my_assigned_tasks(tests.account('Alfa'), 100, cursor_end, cursor_id) r)
    select count(*), (array_agg((r ->> 'end_date')::date order by (r ->> 'end_date'), (r ->> 'id')))[count(*)],
           (array_agg((r ->> 'id')::uuid order by (r ->> 'end_date'), (r ->> 'id')))[count(*)]
    into got, cursor_end, cursor_id from listed;
    insert into pages values (page, got, cursor_end, cursor_id);
    exit when got < 100 or page > 5;
  end loop;
end
$$;
select tests.act_as_operator();
select is((select string_agg(rows::text, ',' order by page) from pages), '100,100,50', 'three pages of 100, 100 and 50');
select is(tests.read_as('bob', $$select r -> 'hierarchy' from list_my_assigned_tasks(tests.account('Alfa'), 100, null, null) r
                                 where r ->> 'name' = 'Kickoff'$$), '["Planning"]', 'a row names its ancestors');

-- Executions: the open one is shared until it is superseded.
select is(tests.read_as('bob', $$select (open_task_execution((select id from tasks where name = 'Lista 1'), 'run', false) ->> 'created')
                                      || ',' || (open_task_execution((select id from tasks where name = 'Lista 1'), 'run', false) ->> 'created')
                                      || ',' || (open_task_execution((select id from tasks where name = 'Lista 1'), 'run', true) ->> 'created')$$),
  'true,false,true', 'opened once, shared, then superseded');
select is((select string_agg(status, ',' order by created_at) from task_executions), 'cancelled,queued', 'the superseded one is cancelled');

select * from finish();
rollback;
