-- The backup import creates all of its projects or none, and a project with
-- no rows is an empty project in the backup and in the CSV import alike.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob');
select tests.new_account('Alfa', 'alice', 'bob');

create temporary table backup_rows as select
  '[{"external_id": "a", "name": "Analisi", "start_date": "2026-01-05", "end_date": "2026-01-06", "status": "backlog", "progress": 0, "color": "#000000"},
    {"external_id": "b", "name": "Sviluppo", "start_date": "2026-01-07", "end_date": "2026-01-09", "status": "backlog", "progress": 10, "color": "#112233", "dependency_external_ids": ["a"]}]'::jsonb as rows,
  '[{"external_id": "x", "name": "Uno", "start_date": "2026-01-05", "end_date": "2026-01-05", "status": "backlog", "progress": 0, "color": "#000000"},
    {"external_id": "x", "name": "Due", "start_date": "2026-01-05", "end_date": "2026-01-05", "status": "backlog", "progress": 0, "color": "#000000"}]'::jsonb as doubled;
grant select on backup_rows to authenticated;

select tests.allowed('alice', format($$select count(*) from import_account_backup(jsonb_build_array(
    jsonb_build_object('name', 'Sito', 'description', 'Il sito', 'rows', (select rows from backup_rows)),
    jsonb_build_object('name', 'Vuoto', 'description', null, 'rows', '[]'::jsonb)), %L)$$, tests.account('Alfa')),
  'alice imports a backup of two projects, one of them empty');
select is((select string_agg(p.name || ':' || coalesce(p.description, '-') || ':' ||
             (select count(*) from tasks t where t.project_id = p.id), ' ' order by p.name)
           from projects p where p.account_id = tests.account('Alfa')),
  'Sito:Il sito:2 Vuoto:-:0', 'both projects are there with their tasks and descriptions');

select tests.refused('alice', format($$select * from import_account_backup(jsonb_build_array(
    jsonb_build_object('name', 'Primo', 'rows', (select rows from backup_rows)),
    jsonb_build_object('name', 'Secondo', 'rows', (select doubled from backup_rows))), %L)$$, tests.account('Alfa')),
  'PR015', 'Nel CSV lo stesso ID esterno compare in più righe', 'a project with bad rows stops the import');
select tests.refused('alice', format($$select * from import_account_backup(jsonb_build_array(
    jsonb_build_object('name', 'Terzo', 'rows', '[]'::jsonb),
    jsonb_build_object('name', 'sito', 'rows', '[]'::jsonb)), %L)$$, tests.account('Alfa')),
  'PR002', 'Nome già utilizzato', 'a name the account already uses stops the import');
select is((select count(*)::int from projects where name in ('Primo', 'Secondo', 'Terzo')), 0,
  'a failed import leaves none of its projects behind');

select tests.refused(who, format(q, tests.account('Alfa')), code, msg, label)
from (values
  ('bob', $$select * from import_account_backup('[{"name": "Bob", "rows": []}]', %L)$$, '42501',
   'Non hai i permessi per questa operazione', 'a member without project rights cannot import'),
  ('alice', $$select * from import_account_backup('[]', %L)$$, 'PR016', 'Nessun progetto da importare',
   'an empty backup is refused'),
  ('alice', $$select * from import_account_backup((select jsonb_agg(jsonb_build_object('name', 'P' || n, 'rows', '[]'::jsonb)) from generate_series(1, 101) n), %L)$$,
   'PR017', 'Il file contiene troppi progetti (massimo 100)', '101 projects are refused'),
  ('alice', $$select * from import_account_backup('[{"name": 5, "rows": []}]', %L)$$, 'PR018',
   'Uno o più progetti hanno un formato non valido', 'a project without a name is refused')
) as t(who, q, code, msg, label);

select tests.allowed('alice', format($$select import_project_csv('Solo intestazione', '[]', %L)$$, tests.account('Alfa')),
  'a CSV import with no rows makes an empty project too');

select * from finish();
rollback;
