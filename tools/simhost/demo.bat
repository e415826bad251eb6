@echo off
rem The demo session in a folder of its own, started afresh every time: it
rem prints the same on every run and leaves the settings and stored slots of
rem your own sessions (in %TEMP%\tarvimotor-simhost) as they are.
rem   demo              the demo
rem   demo --delay 500  half a second before each step in the dialog
"%~dp0simhost.exe" --workdir "%TEMP%\tarvimotor-demo" --fresh %* "%~dp0demo.txt"
